// The AI change preview's diff page: the current text on the left (read-
// only) and the proposal on the right (editable), side by side.
//
// The program calls Quarnfold_OnData(command, data):
//   "do_diff"          data: {filetext1, filetext2, filename1, filename2,
//                      leftReadOnly, rightReadOnly, filetitle1, filetitle2}
//   "request_contents" the page answers {"command": "DiffContents",
//                      "filetext2": [lines of the right side]}
// Once ready the page asks for its texts with {"command": "AskDiffContents"}.
// Messages go back with QuarnfoldData.Send("Webkit Diff Channel", json).
(function () {
  'use strict';
  var CHANNEL = 'Webkit Diff Channel';
  var K = window.DiffKit;
  var view = null;

  function send(message) {
    if (window.QuarnfoldData) window.QuarnfoldData.Send(CHANNEL, JSON.stringify(message));
  }

  // The editor's colours for the tokens of one language: the program sets
  // --<language>-<token>-text|background|bold|italic|underline on the root.
  function tokenStyle(lang, token, t) {
    function v(part, fallback) { return 'var(--' + lang + '-' + token + '-' + part + ', ' + fallback + ')'; }
    return { tag: t, color: v('text', 'inherit'), backgroundColor: v('background', 'transparent'),
      fontWeight: v('bold', 'normal'), fontStyle: v('italic', 'normal'),
      textDecoration: v('underline', 'none') };
  }

  var TOKENS = {
    javascript: {
      comment: 'tjscomment', string: 'tjsstring', number: 'tjsinteger', keyword: 'tjsresword',
      name: 'tjsident', operator: 'tjssymbol', bracket: 'tjssymbol2',
      tag: 'tresword', attribute: 'tident', value: 'tstring'
    },
    css: {
      comment: 'tcsscomment', string: 'tcssstring', number: 'tcssinteger', keyword: 'tcssonelinerule',
      name: 'tcssvariable', property: 'tcssresword', selector: 'tcssselector', value: 'tcssvalue',
      operator: 'tcsssymbol', bracket: 'tcssbracket', color: 'tcsscolor'
    },
    html: {
      comment: 'tcomment', string: 'tstring', number: 'tjsinteger', keyword: 'tjsresword',
      name: 'tjsident', property: 'tcssresword', selector: 'tcssselector', operator: 'tsymbol',
      bracket: 'tsymbol', tag: 'tresword', attribute: 'tident', value: 'tstring', entity: 'tentity',
      meta: 'tdoctype'
    },
    php: {
      comment: 'tphpcomment', string: 'tphpstring', number: 'tphpinteger', keyword: 'tphpresword',
      name: 'tphpident', variable: 'tphpvar', operator: 'tphpsymbol', bracket: 'tphpsymbol',
      tag: 'tresword', attribute: 'tident', value: 'tstring', entity: 'tentity', meta: 'tphptag',
      property: 'tcssresword', selector: 'tcssselector'
    }
  };

  function highlighting(lang) {
    var t = K.tags, map = TOKENS[lang];
    if (!map) return [];
    var groups = [
      ['comment', [t.comment, t.lineComment, t.blockComment, t.docComment]],
      ['string', [t.string, t.special(t.string), t.regexp]],
      ['number', [t.number, t.integer, t.float, t.bool, t.null]],
      ['keyword', [t.keyword, t.controlKeyword, t.definitionKeyword, t.moduleKeyword, t.operatorKeyword, t.modifier, t.self]],
      ['variable', [t.special(t.variableName), t.local(t.variableName)]],
      ['name', [t.variableName, t.definition(t.variableName), t.function(t.variableName), t.typeName, t.className, t.namespace]],
      ['property', [t.propertyName, t.definition(t.propertyName)]],
      ['selector', [t.labelName, t.constant(t.className)]],
      ['operator', [t.operator, t.punctuation, t.separator, t.derefOperator]],
      ['bracket', [t.bracket, t.paren, t.brace, t.squareBracket]],
      ['tag', [t.tagName, t.angleBracket]],
      ['attribute', [t.attributeName]],
      ['value', [t.attributeValue, t.atom, t.unit]],
      ['color', [t.color]],
      ['entity', [t.character]],
      ['meta', [t.meta, t.documentMeta, t.processingInstruction]]
    ];
    var specs = [];
    groups.forEach(function (g) {
      var token = map[g[0]];
      if (token) specs.push(tokenStyle(lang, token, g[1]));
    });
    return [K.syntaxHighlighting(K.HighlightStyle.define(specs))];
  }

  // The language and its colours by the file name's extension.
  function languageOf(fileName, text) {
    var m = /\.([^.]+)$/.exec(fileName || '');
    var ext = m ? m[1].toLowerCase() : '';
    switch (ext) {
      case 'js': case 'mjs': case 'jsx': return { ext: [K.javascript({ jsx: true })], colours: 'javascript' };
      case 'ts': case 'tsx': return { ext: [K.javascript({ typescript: true, jsx: ext === 'tsx' })], colours: 'javascript' };
      case 'css': case 'scss': case 'less': return { ext: [K.css()], colours: 'css' };
      case 'html': case 'htm': return { ext: [K.html()], colours: 'html' };
      case 'php-template': return { ext: [K.php()], colours: 'php' };
      // A fragment without an opening tag is pure PHP code.
      case 'php': return { ext: [K.php({ plain: !/<\?/.test(text) })], colours: 'php' };
      case 'md': case 'markdown': return { ext: [K.markdown()], colours: '' };
      default: return { ext: [], colours: '' };
    }
  }

  function editorExtensions(lang, readOnly) {
    var list = [
      K.lineNumbers(), K.drawSelection(), K.highlightActiveLine(),
      K.EditorState.readOnly.of(readOnly), K.EditorView.editable.of(!readOnly)
    ];
    if (!readOnly) list.push(K.history(), K.keymap.of([K.indentWithTab].concat(K.defaultKeymap, K.historyKeymap)));
    else list.push(K.keymap.of(K.defaultKeymap));
    return list.concat(lang.ext, highlighting(lang.colours));
  }

  function doDiff(data) {
    var d = JSON.parse(data);
    var left = String(d.filetext1 || ''), right = String(d.filetext2 || '');
    document.getElementById('title1').textContent = d.filetitle1 || '';
    document.getElementById('title2').textContent = d.filetitle2 || '';
    var langA = languageOf(d.filename1, left), langB = languageOf(d.filename2, right);
    if (view) { view.destroy(); view = null; }
    view = new K.MergeView({
      a: { doc: left, extensions: editorExtensions(langA, d.leftReadOnly !== false) },
      b: { doc: right, extensions: editorExtensions(langB, d.rightReadOnly === true) },
      parent: document.getElementById('merge'),
      highlightChanges: true,
      gutter: true
    });
    // The first change in sight.
    var chunks = view.chunks;
    if (chunks && chunks.length) {
      var pos = chunks[0].fromB;
      view.b.dispatch({ effects: K.EditorView.scrollIntoView(pos, { y: 'center' }) });
    }
    document.title = 'diff-ready ' + (chunks ? chunks.length : 0);
  }

  function contents() {
    var text = view ? view.b.state.doc.toString() : '';
    var lines = text === '' ? [] : text.split('\n');
    // The program's line store ends every line with a break.
    if (lines.length > 1 && lines[lines.length - 1] === '') lines.pop();
    send({ command: 'DiffContents', filetext2: lines });
  }

  window.Quarnfold_OnData = function (command, data) {
    try {
      if (command === 'do_diff') doDiff(data);
      else if (command === 'request_contents') contents();
    } catch (e) {
      if (window.console) console.log('diff page: ' + e);
    }
  };

  document.addEventListener('DOMContentLoaded', function () { send({ command: 'AskDiffContents' }); });
})();
