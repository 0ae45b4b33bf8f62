// The terminal page: an xterm.js terminal that shows a program's output and
// sends its keys back. Program and page talk through the page bridge: the
// program calls Quarnfold_OnData(kind, data); the page answers with
// QuarnfoldData.Send("Terminal Channel", json).
//
// Output comes as base64 chunks ("term_data"), one at a time: the page counts
// the bytes it decoded since it was loaded and their sum modulo 2^32, and
// acknowledges each chunk with those totals once the terminal has taken it.
(function () {
  'use strict';
  var CHANNEL = 'Terminal Channel';
  var term = null;
  var fitAddon = null;
  var shiftEnterNewline = false;
  var exited = false;
  var totalBytes = 0;
  var totalSum = 0;

  // While output floods in, the screen is drawn at most every
  // FLOOD_FRAME_MS (as a terminal's jump scroll does): drawing every frame
  // would take most of the time the page has for reading the output.
  var FLOOD_FRAME_MS = 100;
  var floodUntil = 0;
  var lastFrame = 0;
  var frameIds = 0;
  var pendingFrames = {};
  var nativeRequestFrame = window.requestAnimationFrame.bind(window);
  var nativeCancelFrame = window.cancelAnimationFrame.bind(window);
  window.requestAnimationFrame = function (callback) {
    var id = ++frameIds;
    var run = function (time) {
      delete pendingFrames[id];
      lastFrame = performance.now();
      callback(time);
    };
    var wait = performance.now() < floodUntil ? lastFrame + FLOOD_FRAME_MS - performance.now() : 0;
    if (wait > 0) {
      pendingFrames[id] = { timer: setTimeout(function () {
        pendingFrames[id] = { frame: nativeRequestFrame(run) };
      }, wait) };
    } else {
      pendingFrames[id] = { frame: nativeRequestFrame(run) };
    }
    return id;
  };
  window.cancelAnimationFrame = function (id) {
    var p = pendingFrames[id];
    if (!p) return;
    delete pendingFrames[id];
    if (p.timer !== undefined) clearTimeout(p.timer);
    if (p.frame !== undefined) nativeCancelFrame(p.frame);
  };

  function send(message) {
    if (window.QuarnfoldData) window.QuarnfoldData.Send(CHANNEL, JSON.stringify(message));
  }

  function decode(base64) {
    var text = atob(base64);
    var bytes = new Uint8Array(text.length);
    for (var i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return bytes;
  }

  function termData(base64) {
    floodUntil = performance.now() + 250;
    var bytes = decode(base64);
    var sum = totalSum;
    for (var i = 0; i < bytes.length; i++) sum = (sum + bytes[i]) >>> 0;
    totalSum = sum;
    totalBytes += bytes.length;
    var n = totalBytes, c = totalSum;
    term.write(bytes, function () { send({ command: 'Ack', n: n, c: c }); });
  }

  // File names with an extension, optionally followed by ":line"; not the
  // host and path of a web address.
  var FILE_LINK = /(?:~|\.{1,2})?\/?(?:[\w.@+-]+\/)*[\w@+-][\w.@+-]*\.[A-Za-z][A-Za-z0-9]{0,9}(?::\d+)?[).,;\]]*/g;
  var WEB_BEFORE = /[A-Za-z][A-Za-z0-9+.-]*:\/\/\S*$/;

  function fileLinksIn(line) {
    var links = [];
    var m;
    FILE_LINK.lastIndex = 0;
    while ((m = FILE_LINK.exec(line)) !== null) {
      var before = line.substring(0, m.index);
      if (WEB_BEFORE.test(before) || /[\w:\/]$/.test(before)) continue;
      links.push({ index: m.index, text: m[0] });
    }
    return links;
  }
  window.TerminalFileLinks = fileLinksIn;

  function provideLinks(y, callback) {
    var line = term.buffer.active.getLine(y - 1);
    if (!line) { callback(undefined); return; }
    var text = line.translateToString(true);
    var found = fileLinksIn(text).map(function (l) {
      return {
        range: { start: { x: l.index + 1, y: y }, end: { x: l.index + l.text.length, y: y } },
        text: l.text,
        activate: function (event, linkText) { send({ command: 'OpenFile', text: linkText }); }
      };
    });
    callback(found.length ? found : undefined);
  }

  function fit() {
    if (!fitAddon) return;
    try { fitAddon.fit(); } catch (e) { send({ command: 'Diag', text: 'fit failed: ' + e }); }
  }

  function init(data) {
    var o = JSON.parse(data);
    shiftEnterNewline = !!o.shiftEnterNewline;
    document.documentElement.className = o.dark ? '' : 'light';
    document.body.style.background = o.theme.background;
    var family = (o.fontFamily ? '"' + o.fontFamily + '", ' : '') + 'monospace';
    if (term) {
      term.options.theme = o.theme;
      term.options.fontFamily = family;
      term.options.fontSize = o.fontSize;
      fit();
      return;
    }
    term = new Terminal({
      theme: o.theme,
      fontFamily: family,
      fontSize: o.fontSize || 13,
      scrollback: 5000,
      cursorBlink: true,
      allowProposedApi: true
    });
    window.qfTerminal = term;
    fitAddon = new FitAddon();
    term.loadAddon(fitAddon);
    term.open(document.getElementById('terminal'));
    fit();
    term.registerLinkProvider({ provideLinks: provideLinks });
    term.attachCustomKeyEventHandler(function (e) {
      if (shiftEnterNewline && e.key === 'Enter' && e.shiftKey && !e.ctrlKey && !e.altKey && !e.metaKey) {
        if (e.type === 'keydown') send({ command: 'Input', text: '\n' });
        return false;
      }
      return true;
    });
    term.onData(function (d) {
      if (exited) {
        if (d === '\r') { exited = false; send({ command: 'Restart' }); }
        return;
      }
      send({ command: 'Input', text: d });
    });
    term.onResize(function (s) { send({ command: 'Resize', cols: s.cols, rows: s.rows }); });
    term.onTitleChange(function (t) { send({ command: 'Title', text: t }); });
    new ResizeObserver(fit).observe(document.getElementById('terminal'));
    send({ command: 'Ready', cols: term.cols, rows: term.rows });
  }

  function notice(text, color) {
    if (!term) return;
    term.write('\r\n\x1b[' + color + 'm' + text + '\x1b[0m\r\n');
  }

  window.Quarnfold_OnData = function (kind, data) {
    switch (kind) {
      case 'init': init(data); break;
      case 'term_data': if (term) termData(data); break;
      case 'session_started': exited = false; break;
      case 'status':
        exited = true;
        notice(JSON.parse(data).text + ' - press Enter to try again', '31');
        break;
      case 'session_exited':
        exited = true;
        notice('[Process exited with code ' + JSON.parse(data).code + ' - press Enter to restart]', '90');
        break;
      case 'paste': if (term) term.paste(data); break;
      case 'copy_selection': send({ command: 'Copy', text: term ? term.getSelection() : '' }); break;
      case 'focus': if (term) term.focus(); break;
    }
  };

  // A paste without text (files, an image) is the program's to make.
  document.addEventListener('paste', function (e) {
    var text = e.clipboardData ? e.clipboardData.getData('text/plain') : '';
    if (!text) {
      e.preventDefault();
      e.stopPropagation();
      send({ command: 'PasteSpecial' });
    }
  }, true);
  document.addEventListener('dragover', function (e) { e.preventDefault(); }, true);
  document.addEventListener('drop', function (e) {
    e.preventDefault();
    var text = e.dataTransfer ? e.dataTransfer.getData('text/plain') : '';
    if (text) send({ command: 'Drop', text: text });
  }, true);

  function loaded() {
    totalBytes = 0;
    totalSum = 0;
    send({ command: 'Loaded' });
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', loaded);
  else loaded();
})();
