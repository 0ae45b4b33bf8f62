// Code completion for PHP code. The document window gives PHP code no
// completion list of its own; on "auto_complete" in PHP code this plug-in
// asks the PHP code model what the caret wants (a variable, a member after
// "->" or "::", a class, a plain word) and lists the matching names with
// their parameters: the code's own, the project's and PHP's built-in ones.
// Functions are inserted with "(" so that the parameter hint follows. A
// plain word lists only when asked for (Ctrl+Space), not while typing.
Script.ConnectSignal('auto_complete', 'onComplete');
Script.ConnectSignal('show_hint', 'onHint');

var phpCode = 6;
// The context kind of a plain word, and the key of a list asked for.
var plainWord = 1;
var forcedKey = '!';
// Images of the completion list, by item type (include, require, class,
// function, variable, property, constant, source word): keyword, class,
// function, variable, property, constant and document word; a method has
// its own.
var images = [6, 6, 13, 10, 14, 12, 16, 15];
var methodImage = 11;
// A list item's text is markup: "\", "{", "}" and "|" (the bars of union
// types, the backslashes of namespaced names) are escaped to show as they
// stand.
function listMarkup(s) {
  return s.replace(/[\\{}|]/g, '\\$&');
}

function startsWith(s, prefix) {
  return s.toLowerCase().substring(0, prefix.length) == prefix.toLowerCase();
}

// The signatures of the functions listed, by name in lower case, for the
// parameter hint of a call.
var signatures = {};

function onComplete(codeType, kind, list, key, allowPopup, showImages, args) {
  if (codeType != phpCode)
    return;
  var ctx = AutoComplete.GetPHPContext();
  if (ctx.kind < 0 || (ctx.kind == plainWord && key != forcedKey))
    return;
  var word = ctx.word;
  if (word.charAt(0) == '$')
    word = word.substring(1);
  AutoComplete.Clear(list);
  var seen = {};
  var added = 0;
  for (var i = 0; i < ctx.items.length; i++) {
    var it = ctx.items[i];
    var name = it.name;
    var bare = name.charAt(0) == '$' ? name.substring(1) : name;
    if (word != '' && !startsWith(bare, word))
      continue;
    var code = name;
    var shown = name;
    if (it.type == 3) {
      // A function: its parameter list follows the name.
      var open = it.args.indexOf('(');
      var params = open >= 0 ? it.args.substring(open) : '()';
      code = name + '(';
      shown = name + params + (it.returns != '' ? ': ' + it.returns : '');
      signatures[name.toLowerCase()] = shown;
    } else if (it.returns != '') {
      shown = name + ': ' + it.returns;
    }
    if (seen[code])
      continue;
    seen[code] = true;
    var at = AutoComplete.AddItem(list, code, listMarkup(shown));
    if (at >= 0) {
      AutoComplete.SetImageIndex(at, it.type == 3 && it.classname != '' ? methodImage : images[it.type]);
      added++;
    }
  }
  if (added > 0) {
    args[4] = true;
    args[5] = true;
  }
}

// The parameter hint of a call ("(" typed, or Show Function Hint): the
// signature of a function listed before, with the parameter at the caret
// in bold.
function onHint(codeType, text, key, allowPopup, args) {
  if (codeType != phpCode)
    return;
  var name = {}, objName = {}, objClass = {}, objSignature = {}, param = {}, start = {};
  AutoComplete.GetFunctionData('PHP', name, objName, objClass, objSignature, param, start);
  if (!name.value)
    return;
  var sig = signatures[name.value.toLowerCase()];
  if (sig === undefined)
    return;
  // The hint's markup escapes the signature itself.
  args[1] = AutoComplete.FormatActiveParam(sig, param.value);
  args[3] = true;
}
