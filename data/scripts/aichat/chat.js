// The AI chat page. The panel sends commands through Quarnfold_OnData
// (command, data); the page answers with JSON objects on the channel
// "Webkit GPT Channel". Every HTML the panel sends passes the sanitiser
// with a fixed allow-list before it reaches the page; everything else is
// written as text.
'use strict';

(function () {
  var CHANNEL = 'Webkit GPT Channel';

  var T = {
    continue_conversation: 'Continue conversation', waiting_for_response: 'Waiting for response...',
    abort: 'Abort', conversation_getting_long: 'The conversation is getting long.',
    conversation_very_long: 'The conversation is very long.', add_source_code: 'Add files',
    translate_select_ai_model: 'Select AI Model', copy: 'Copy', insert: 'Insert', diff: 'Diff', open: 'Open',
    summarize_continue: 'Summarize & Continue', reason: 'Reason:', writing_file: 'Writing file:',
    applying_changes_to: 'Applying changes to:', error: 'Error:', task_status_finished: 'Finished',
    task_status_error: 'Error', task_status_stopped: 'Stopped', sending_results: 'Sending results to the AI...',
    waiting_for_decisions_header: 'AI is waiting for %d decision(s)',
    running_tools_header: 'Running tools, %d of %d done', reply_queued: 'Your reply is queued', allow: 'Allow',
    deny: 'Deny', deny_with_message: 'Deny with message', allow_all: 'Allow all (%d)', deny_all: 'Deny all',
    round_cancel: 'Cancel', reply: 'Reply...', stop: 'Stop', stopping: 'Stopping...', executing: 'Executing...',
    request_denied: 'Request denied', denied_replied_instead: 'Denied, you replied instead',
    error_invalid_params: 'Error, invalid parameters', stopped_partial: 'Stopped, partial result',
    cancelled: 'Cancelled', of_done: '%d of %d done', preview_content: 'Preview content',
    show_changes: 'Show changes', hide: 'Hide', selected: 'Selected:',
    unresolved_note: 'Session ended before the requests were answered'
  };

  // The fixed allow-list of answer HTML.
  var SPECIAL_TAGS = ['show_file_to_user_button', 'quick_response', 'file_link', 'context_request'];
  var PURIFY_CONFIG = {
    ALLOWED_TAGS: ['a', 'abbr', 'b', 'blockquote', 'br', 'code', 'dd', 'del', 'details', 'div', 'dl', 'dt', 'em',
      'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'hr', 'i', 'ins', 'kbd', 'li', 'mark', 'ol', 'p', 'pre', 's', 'samp',
      'small', 'span', 'strong', 'sub', 'summary', 'sup', 'table', 'tbody', 'td', 'tfoot', 'th', 'thead', 'tr',
      'u', 'ul', 'var'].concat(SPECIAL_TAGS),
    ALLOWED_ATTR: ['href', 'title', 'class', 'colspan', 'rowspan', 'open', 'line', 'name', 'text'],
    FORBID_TAGS: ['script', 'style', 'iframe', 'frame', 'object', 'embed', 'form', 'input', 'button', 'textarea',
      'select', 'option', 'meta', 'link', 'base', 'svg', 'math', 'img', 'video', 'audio', 'source', 'template'],
    FORBID_ATTR: ['style', 'id', 'target', 'srcdoc', 'src', 'action', 'formaction'],
    // Values of these are text, never addresses.
    ADD_URI_SAFE_ATTR: ['line', 'text', 'colspan', 'rowspan', 'open'],
    ALLOWED_URI_REGEXP: /^(?:https?:|mailto:)/i,
    ALLOW_DATA_ATTR: false,
    ALLOW_ARIA_ATTR: false,
    ALLOW_UNKNOWN_PROTOCOLS: false,
    SAFE_FOR_TEMPLATES: false,
    WHOLE_DOCUMENT: false,
    RETURN_DOM_FRAGMENT: true
  };

  var el = {};
  var homeData = null;
  var questions = []; // {node, text, files}
  var partialResponse = null, partialThought = null;
  var rounds = {};    // id -> {node, data}
  var restoring = false;
  var hasSelection = false;
  var hintTimer = 0;
  var pendingValidation = [];
  var knownStyleRules = {};

  function send(obj) {
    try { window.QuarnfoldData.Send(CHANNEL, JSON.stringify(obj)); } catch (e) { }
  }

  function tr(key) { return Object.prototype.hasOwnProperty.call(T, key) ? T[key] : key; }

  function fmt(text) {
    var args = Array.prototype.slice.call(arguments, 1), i = 0;
    return String(text).replace(/%d/g, function () { return i < args.length ? String(args[i++]) : '%d'; });
  }

  function make(tag, cls, text) {
    var n = document.createElement(tag);
    if (cls) n.className = cls;
    if (text !== undefined && text !== null) n.textContent = text;
    return n;
  }

  function button(text, onClick, cls) {
    var b = make('button', cls || '', text);
    b.type = 'button';
    b.addEventListener('click', function (ev) { ev.preventDefault(); ev.stopPropagation(); onClick(b); });
    return b;
  }

  function scrollDown() {
    if (restoring) return;
    el.chat.scrollTop = el.chat.scrollHeight;
  }

  function append(node) {
    el.home.hidden = true;
    el.chat.appendChild(node);
    scrollDown();
    return node;
  }

  function parseJson(text) {
    try { return JSON.parse(text); } catch (e) { return null; }
  }

  // ---- answer HTML

  function unescapeSpecialTags(html) {
    // The special tags may come as their escaped text.
    return html.replace(/&lt;(\/?)(show_file_to_user_button|quick_response|file_link|context_request)((?:\s[^&]*?|(?:&quot;|&#34;|[^&])*?)?)(\/?)&gt;/g,
      function (all, close, name, attrs, selfClose) {
        attrs = (attrs || '').replace(/&quot;|&#34;/g, '"').replace(/&amp;/g, '&');
        return '<' + close + name + attrs + selfClose + '>';
      });
  }

  function sanitize(html) {
    if (!window.DOMPurify || !DOMPurify.isSupported) return document.createDocumentFragment();
    // Self-closing special tags would swallow what follows them.
    var prepared = unescapeSpecialTags(String(html)).replace(
      /<(show_file_to_user_button|quick_response)(\s[^<>]*?)?\/>/g, '<$1$2></$1>');
    return DOMPurify.sanitize(prepared, PURIFY_CONFIG);
  }

  function fileLinkText(path, line) { return line ? path + ':' + line : path; }

  function showFile(path, line) {
    send({ command: 'ShowFileToUser', text: line ? path + '|' + line : path });
  }

  function makeFileLink(path, line, label) {
    var a = make('a', 'file-link', label || fileLinkText(path, line));
    a.href = '#';
    a.addEventListener('click', function (ev) { ev.preventDefault(); showFile(path, line); });
    return a;
  }

  function contextRequestBox(jsonText) {
    var box = make('div', 'context-request');
    var data = parseJson(jsonText);
    var files = data && Array.isArray(data.files) ? data.files.filter(function (f) {
      return f && typeof f.path === 'string' && f.path !== '';
    }) : [];
    if (!files.length) return box;
    box.appendChild(make('div', 'note', tr('add_source_code')));
    var list = make('ul');
    files.forEach(function (f) {
      var li = make('li');
      li.appendChild(make('span', '', f.path));
      if (f.reason) li.appendChild(make('span', 'note', ' ' + tr('reason') + ' ' + f.reason));
      list.appendChild(li);
    });
    box.appendChild(list);
    var b = button(tr('add_source_code'), function () {
      send({ command: 'Add Files', text: JSON.stringify({ files: box._valid || files.map(function (f) { return { path: f.path }; }) }) });
    }, 'primary');
    box.appendChild(b);
    // Only files of the project are offered.
    pendingValidation.push({ box: box, button: b, files: files });
    send({ command: 'ValidateFilePaths', text: files.map(function (f) { return f.path; }).join('|') });
    return box;
  }

  function codeTools(code) {
    var bar = make('div', 'code-tools');
    bar.appendChild(button(tr('copy'), function () { copyText(code.textContent); }));
    bar.appendChild(button(tr('insert'), function () { send({ command: 'InsertText', text: code.textContent }); }));
    bar.appendChild(button(tr('diff'), function () { send({ command: 'DiffText', text: code.textContent }); }));
    return bar;
  }

  function copyText(text) {
    var t = make('textarea');
    t.value = text;
    document.body.appendChild(t);
    t.select();
    try { document.execCommand('copy'); } catch (e) { }
    document.body.removeChild(t);
  }

  // Turns the special tags into controls and adds the code tools.
  function enhance(root) {
    var nodes = root.querySelectorAll(SPECIAL_TAGS.join(','));
    Array.prototype.forEach.call(nodes, function (n) {
      var name = n.nodeName.toLowerCase(), repl;
      if (name === 'show_file_to_user_button') {
        var path = n.getAttribute('name') || n.textContent || '';
        var line = n.getAttribute('line') || '';
        repl = button(tr('open') + ' ' + fileLinkText(path, line), function () { showFile(path, line); }, 'file-button');
      } else if (name === 'quick_response') {
        var text = n.getAttribute('text') || n.textContent || '';
        repl = button(text, function () { send({ command: 'SendMessage', text: text }); }, 'quick-response');
      } else if (name === 'file_link') {
        repl = makeFileLink(n.textContent, n.getAttribute('line') || '');
      } else {
        repl = contextRequestBox(n.textContent);
      }
      n.parentNode.replaceChild(repl, n);
    });
    Array.prototype.forEach.call(root.querySelectorAll('pre > code'), function (code) {
      var pre = code.parentNode;
      if (pre.nextSibling && pre.nextSibling.className === 'code-tools') return;
      pre.parentNode.insertBefore(codeTools(code), pre.nextSibling);
    });
    refreshSyntaxRules(root);
  }

  // The code colours: spans "hl-<language>-<style>" take the custom
  // properties the panel sets on the document element.
  function refreshSyntaxRules(root) {
    var sheet = null;
    for (var i = 0; i < document.styleSheets.length; i++)
      if (/chat\.css$/.test(document.styleSheets[i].href || '')) sheet = document.styleSheets[i];
    if (!sheet) return;
    Array.prototype.forEach.call(root.querySelectorAll('span[class^="hl-"]'), function (s) {
      var m = /^hl-(html|php|css|javascript)-([A-Za-z0-9_-]+)$/.exec(s.className);
      if (!m || knownStyleRules[s.className]) return;
      knownStyleRules[s.className] = true;
      var p = '--' + m[1] + '-' + m[2] + '-';
      try {
        sheet.insertRule('.' + s.className + '{color:var(' + p + 'text);background-color:var(' + p +
          'background);font-weight:var(' + p + 'bold);font-style:var(' + p + 'italic)}', sheet.cssRules.length);
      } catch (e) { }
    });
    // Underline and strike-out make one decoration (read once per class).
    var st = document.documentElement.style, decoration = {};
    Array.prototype.forEach.call(root.querySelectorAll('span[class^="hl-"]'), function (s) {
      var cls = s.className;
      if (!(cls in decoration)) {
        var m = /^hl-(html|php|css|javascript)-(.+)$/.exec(cls);
        var p = m ? '--' + m[1] + '-' + m[2] + '-' : '';
        decoration[cls] = m ? [st.getPropertyValue(p + 'underline'), st.getPropertyValue(p + 'strike')].filter(function (v) {
          return v && v.trim() !== 'none';
        }).join(' ') : '';
      }
      if (decoration[cls]) s.style.textDecorationLine = decoration[cls];
    });
  }

  function htmlBlock(cls, html) {
    var div = make('div', cls);
    div.appendChild(sanitize(html));
    enhance(div);
    return div;
  }

  // ---- content commands

  function endPartials() {
    if (partialThought) { partialThought.remove(); partialThought = null; }
    if (partialResponse) { partialResponse.remove(); partialResponse = null; }
  }

  function addQuestion(text, editable) {
    var node = make('div', 'question');
    var q = { node: node, text: text, files: [] };
    if (editable) {
      var index = questions.length;
      var a = make('a', 'edit', '\u270E');
      a.href = '#';
      a.title = 'Edit';
      a.addEventListener('click', function (ev) {
        ev.preventDefault();
        send({ command: 'EditMessage', text: q.text, index: questions.indexOf(q) < 0 ? index : questions.indexOf(q),
          files: q.files.join('|') });
      });
      node.appendChild(a);
    }
    node.appendChild(document.createTextNode(text));
    questions.push(q);
    append(node);
  }

  function addResponse(html) {
    endPartials();
    hideBusy();
    append(htmlBlock('response', html));
    addFollowup();
  }

  function addFollowup() {
    var old = el.chat.querySelector('.followup');
    if (old) old.remove();
    var a = make('a', 'followup', tr('continue_conversation'));
    a.href = '#';
    a.addEventListener('click', function (ev) { ev.preventDefault(); send({ command: 'Followup' }); });
    var p = make('div', 'note');
    p.appendChild(a);
    p.className = 'note followup';
    append(p);
  }

  function addThought(text, partial) {
    var d = make('details', 'thought');
    d.appendChild(make('summary', '', '\u2026'));
    d.appendChild(make('div', '', text));
    if (partial) {
      if (partialThought) { partialThought.lastChild.textContent = text; return; }
      d.open = true;
      partialThought = append(d);
      return;
    }
    if (partialThought) { partialThought.remove(); partialThought = null; }
    append(d);
  }

  function addPartialResponse(html) {
    var block = htmlBlock('response partial', html);
    if (partialResponse) {
      el.chat.replaceChild(block, partialResponse);
      partialResponse = block;
      scrollDown();
    } else partialResponse = append(block);
  }

  function addError(html, withCompression) {
    endPartials();
    hideBusy();
    var div = htmlBlock('error', html);
    if (withCompression)
      div.appendChild(button(tr('summarize_continue'), function () { send({ command: 'CompressConversation' }); }, 'primary'));
    append(div);
  }

  function showLongWarning(data) {
    var parts = String(data).split('|');
    var severe = parts[1] === '2';
    var old = el.chat.querySelector('.long-warning');
    if (old) old.remove();
    var div = make('div', 'warning long-warning', severe ? tr('conversation_very_long') : tr('conversation_getting_long'));
    div.appendChild(document.createTextNode(' '));
    div.appendChild(button(tr('summarize_continue'), function () { send({ command: 'CompressConversation' }); }));
    append(div);
  }

  function showBusy(data) {
    var s = String(data), bar = s.indexOf('|');
    var seconds = bar > 0 ? parseInt(s.substring(0, bar), 10) : 0;
    var hint = bar >= 0 ? s.substring(bar + 1) : '';
    el.busyText.textContent = tr('waiting_for_response');
    el.abortBtn.textContent = tr('abort');
    el.busyHint.hidden = true;
    el.busyHint.textContent = hint;
    el.busy.hidden = false;
    clearTimeout(hintTimer);
    if (hint && seconds >= 0) hintTimer = setTimeout(function () { el.busyHint.hidden = false; }, seconds * 1000);
  }

  function timeoutHint(data) {
    var s = String(data), bar = s.indexOf('|');
    var hint = bar >= 0 ? s.substring(bar + 1) : s;
    if (!hint) return;
    el.busyHint.textContent = hint;
    el.busyHint.hidden = false;
  }

  function hideBusy() {
    clearTimeout(hintTimer);
    el.busy.hidden = true;
  }

  function clearChat(dark) {
    el.chat.textContent = '';
    questions = [];
    rounds = {};
    partialResponse = partialThought = null;
    pendingValidation = [];
    hideBusy();
    setDark(dark === '1');
    if (homeData) showHome(homeData);
  }

  function clearFromMessage(data) {
    var n = parseInt(data, 10);
    if (!(n >= 0) || n >= questions.length) return;
    var first = questions[n].node;
    while (first.nextSibling) first.nextSibling.remove();
    first.remove();
    questions = questions.slice(0, n);
    Object.keys(rounds).forEach(function (id) { if (!el.chat.contains(rounds[id].node)) delete rounds[id]; });
    partialResponse = partialThought = null;
  }

  function setDark(on) {
    document.body.classList.toggle('dark-mode', on);
    document.documentElement.setAttribute('data-color-scheme', on ? 'dark' : 'light');
  }

  // ---- home screen

  function showHome(data) {
    homeData = data;
    el.home.textContent = '';
    el.topTitle.textContent = data.title || '';
    el.home.appendChild(make('h1', '', data.title || ''));
    var buttons = make('div', 'home-buttons');
    (Array.isArray(data.buttons) ? data.buttons : []).forEach(function (b) {
      var btn = button(b.name || b.command, function () { send({ command: 'AIAction', text: b.command }); });
      btn.setAttribute('data-command', b.command);
      buttons.appendChild(btn);
    });
    el.home.appendChild(buttons);
    var models = Array.isArray(data.models) ? data.models : [];
    if (models.length) {
      el.home.appendChild(make('label', 'model-label', tr('translate_select_ai_model')));
      var sel = make('select', 'model-select');
      var desc = make('div', 'model-desc');
      models.forEach(function (m) {
        var o = make('option', '', m.name);
        o.value = m.name;
        if (m.selected === 1) { o.selected = true; desc.textContent = m.description || ''; }
        sel.appendChild(o);
      });
      sel.addEventListener('change', function () {
        var m = models[sel.selectedIndex] || {};
        desc.textContent = m.description || '';
        send({ command: 'AIModel', text: sel.value });
      });
      el.home.appendChild(sel);
      el.home.appendChild(desc);
    }
    el.home.hidden = el.chat.childNodes.length > 0;
  }

  // ---- tool rounds

  // A text with <file_link> elements as links, the rest as text.
  function linkedText(text) {
    var span = make('span');
    var re = /<file_link(?:\s+line="(\d*)")?>([\s\S]*?)<\/file_link>/g, last = 0, m;
    text = String(text || '');
    while ((m = re.exec(text))) {
      if (m.index > last) span.appendChild(document.createTextNode(text.substring(last, m.index)));
      span.appendChild(makeFileLink(m[2], m[1] || ''));
      last = re.lastIndex;
    }
    if (last < text.length) span.appendChild(document.createTextNode(text.substring(last)));
    return span;
  }

  var STATE_TEXT = {
    running: 'executing', done: 'task_status_finished', denied: 'request_denied',
    denied_replied: 'denied_replied_instead', error: 'task_status_error', stopped: 'stopped_partial',
    cancelled: 'cancelled', invalid: 'error_invalid_params'
  };

  function roundAction(action, roundId, slot) {
    send({ command: 'RoundAction', action: action, id: roundId, slot: slot || '' });
  }

  function writePreview(args) {
    var a = parseJson(args) || {};
    var content = typeof a.content === 'string' ? a.content : (typeof a.diff === 'string' ? a.diff : '');
    if (!content) return null;
    var wrap = make('div');
    var pre = make('pre', 'card-preview');
    pre.appendChild(make('code', '', content));
    pre.hidden = true;
    var label = typeof a.diff === 'string' ? tr('show_changes') : tr('preview_content');
    var toggle = make('a', '', label);
    toggle.href = '#';
    toggle.addEventListener('click', function (ev) {
      ev.preventDefault();
      pre.hidden = !pre.hidden;
      toggle.textContent = pre.hidden ? label : tr('hide');
    });
    wrap.appendChild(toggle);
    wrap.appendChild(pre);
    return wrap;
  }

  function drawCard(round, slot, closed) {
    var card = make('div', 'card state-' + slot.state);
    card.setAttribute('data-slot', slot.id);
    card.appendChild(linkedText(slot.title || slot.fn || '')).className = 'card-title';
    if (slot.message && slot.message !== slot.title) card.appendChild(make('div', 'card-message')).appendChild(linkedText(slot.message));
    if (slot.args) {
      var p = writePreview(slot.args);
      if (p) card.appendChild(p);
    }
    var stateLine = make('div', 'card-state');
    if (slot.status) stateLine.appendChild(linkedText(slot.status));
    else if (STATE_TEXT[slot.state]) stateLine.textContent = tr(STATE_TEXT[slot.state]);
    card.appendChild(stateLine);
    var buttons = make('div', 'card-buttons');
    if (!closed && slot.state === 'pending') {
      if (Array.isArray(slot.options) && slot.options.length) {
        slot.options.forEach(function (o, i) {
          buttons.appendChild(button(String(o), function () { roundAction('choice_' + i, round.id, slot.id); }));
        });
      } else buttons.appendChild(button(tr('allow'), function () { roundAction('allow', round.id, slot.id); }, 'primary'));
      buttons.appendChild(button(tr('deny'), function () { roundAction('deny', round.id, slot.id); }));
      buttons.appendChild(button(tr('deny_with_message'), function () { roundAction('deny_msg', round.id, slot.id); }));
    } else if (!closed && slot.state === 'running' && slot.stoppable) {
      buttons.appendChild(button(tr('stop'), function (b) {
        b.disabled = true;
        b.textContent = tr('stopping');
        roundAction('stop', round.id, slot.id);
      }));
    }
    if (buttons.childNodes.length) card.appendChild(buttons);
    return card;
  }

  function drawRound(round) {
    var node = make('div', 'round');
    node.setAttribute('data-round', round.id);
    var slots = Array.isArray(round.slots) ? round.slots : [];
    var closed = !!round.reason;
    var pending = 0, choices = 0, ended = 0;
    slots.forEach(function (s) {
      if (s.state === 'pending') { pending++; if (Array.isArray(s.options) && s.options.length) choices++; }
      else if (s.state !== 'running') ended++;
    });
    var header = make('div', 'round-header');
    if (closed) header.textContent = fmt(tr('of_done'), ended, slots.length);
    else if (pending > 0) header.textContent = fmt(tr('waiting_for_decisions_header'), pending);
    else if (round.phase === 'executing') header.textContent = fmt(tr('running_tools_header'), ended, slots.length);
    else header.textContent = tr('sending_results');
    node.appendChild(header);
    slots.forEach(function (s) { node.appendChild(drawCard(round, s, closed)); });
    if (!closed && round.reply_queued) node.appendChild(make('div', 'round-note', tr('reply_queued')));
    if (closed && round.reason !== 'resolved' && slots.some(function (s) { return s.state === 'pending'; }))
      node.appendChild(make('div', 'round-note', tr('unresolved_note')));
    if (!closed && pending > 0) {
      var footer = make('div', 'round-footer');
      if (pending - choices > 1)
        footer.appendChild(button(fmt(tr('allow_all'), pending - choices), function () { roundAction('allow_all', round.id); }, 'primary'));
      if (pending > 1) footer.appendChild(button(tr('deny_all'), function () { roundAction('deny_all', round.id); }));
      footer.appendChild(button(tr('reply'), function () { roundAction('reply', round.id); }));
      footer.appendChild(button(tr('round_cancel'), function () { roundAction('abort', round.id); }));
      node.appendChild(footer);
    }
    return node;
  }

  function placeRound(round) {
    var old = rounds[round.id];
    var node = drawRound(round);
    if (old && el.chat.contains(old.node)) el.chat.replaceChild(node, old.node);
    else { endPartials(); append(node); }
    rounds[round.id] = { node: node, data: round };
    scrollDown();
  }

  function roundShow(data) {
    var r = parseJson(data);
    if (!r || typeof r.id !== 'string') return;
    hideBusy();
    placeRound(r);
  }

  function roundUpdate(data, close) {
    var u = parseJson(data);
    if (!u || !rounds[u.id]) return;
    var r = JSON.parse(JSON.stringify(rounds[u.id].data));
    (Array.isArray(u.slots) ? u.slots : []).forEach(function (changed) {
      (r.slots || []).forEach(function (s) {
        if (s.id !== changed.id) return;
        s.state = changed.state;
        if (changed.status !== undefined) s.status = changed.status; else delete s.status;
      });
    });
    if (u.phase) r.phase = u.phase;
    if (u.reply_queued !== undefined) r.reply_queued = u.reply_queued;
    if (close) r.reason = u.reason || 'closed';
    placeRound(r);
  }

  // ---- files

  function addSentFiles(data) {
    var names = String(data).split('|').filter(function (s) { return s !== ''; });
    if (!names.length) return;
    var last = questions[questions.length - 1];
    if (last) {
      last.files = last.files.concat(names);
      last.node.appendChild(make('span', 'files', names.join(', ')));
    } else append(make('div', 'note', names.join(', ')));
  }

  function validationResult(data) {
    var p = pendingValidation.shift();
    if (!p) return;
    var valid = String(data).split('|').filter(function (s) { return s !== ''; });
    p.box._valid = valid.map(function (s) { return { path: s }; });
    p.button.disabled = valid.length === 0;
    Array.prototype.forEach.call(p.box.querySelectorAll('li'), function (li, i) {
      var f = p.files[i];
      if (f && valid.indexOf(f.path) < 0) li.classList.add('missing');
    });
  }

  function setSelectionStatus(data) {
    hasSelection = data === '1';
    Array.prototype.forEach.call(el.home.querySelectorAll('button[data-command]'), function (b) {
      var c = b.getAttribute('data-command');
      if (c === 'btnCheck' || c === 'btnExplain' || c === 'btnSimplify' || c === 'btnComments')
        b.classList.toggle('needs-selection', !hasSelection);
    });
  }

  function applyTranslations(data) {
    var t = parseJson(data);
    if (!t || typeof t !== 'object') return;
    Object.keys(t).forEach(function (k) { if (typeof t[k] === 'string') T[k] = t[k]; });
    el.addFilesBtn.textContent = tr('add_source_code');
    el.abortBtn.textContent = tr('abort');
    el.busyText.textContent = tr('waiting_for_response');
  }

  function toolsRequest(data) {
    var d = parseJson(data);
    if (!d || typeof d !== 'object' || d.dontSendResponse !== false) return;
    var calls = Array.isArray(d) ? d : (Array.isArray(d.tool_calls) ? d.tool_calls : null);
    if (calls) send({ command: 'ProcessToolsRequest', text: JSON.stringify(calls) });
  }

  var handlers = {
    home_init: function (d) { var o = parseJson(d); if (o && typeof o === 'object') showHome(o); },
    set_translations: applyTranslations,
    add_question: function (d) { addQuestion(d, true); },
    add_question_readonly: function (d) { addQuestion(d, false); },
    add_code: function (d) { var pre = make('pre', 'selected-code'); pre.appendChild(make('code', '', d)); append(pre); },
    add_response: addResponse,
    add_thought: function (d) { addThought(d, false); },
    add_partial_response: addPartialResponse,
    add_partial_thought: function (d) { addThought(d, true); },
    add_error: function (d) { addError(d, false); },
    add_error_with_compression: function (d) { addError(d, true); },
    add_tools_status: function (d) { append(make('div', 'note tools-status', d)); },
    add_sent_files: addSentFiles,
    file_sent: function (d) { append(make('div', 'note file-sent', d)); },
    file_validation_result: validationResult,
    set_selection_status: setSelectionStatus,
    show_abort_button: showBusy,
    add_timeout_hint: timeoutHint,
    show_long_warning: showLongWarning,
    clear: clearChat,
    clear_from_message: clearFromMessage,
    set_restoring: function (d) { restoring = d === '1'; document.body.classList.toggle('restoring', restoring); if (!restoring) el.chat.scrollTop = el.chat.scrollHeight; },
    round_show: roundShow,
    round_update: function (d) { roundUpdate(d, false); },
    round_close: function (d) { roundUpdate(d, true); },
    tools_request_command: toolsRequest
  };

  // Messages that arrive before the page is built wait here.
  var early = [];

  window.Quarnfold_OnData = function (command, data) {
    if (!el.chat) { early.push([command, data]); return; }
    var h = handlers[String(command)];
    if (!h) return;
    try { h(data === undefined || data === null ? '' : String(data)); } catch (e) { }
  };

  function sendMessage() {
    var text = el.input.value;
    if (!text.trim()) return;
    el.input.value = '';
    send({ command: 'SendMessage', text: text });
  }

  document.addEventListener('DOMContentLoaded', function () {
    ['topbar', 'topTitle', 'closePanel', 'home', 'chat', 'busy', 'busyText', 'abortBtn', 'busyHint',
      'input', 'sendBtn', 'addFilesBtn'].forEach(function (id) { el[id] = document.getElementById(id); });
    el.topTitle.textContent = document.title;
    el.addFilesBtn.textContent = tr('add_source_code');
    el.abortBtn.textContent = tr('abort');
    el.abortBtn.addEventListener('click', function () { send({ command: 'Abort' }); });
    el.sendBtn.addEventListener('click', sendMessage);
    el.addFilesBtn.addEventListener('click', function () { send({ command: 'Add Files', text: '{"files":[]}' }); });
    el.closePanel.addEventListener('click', function (ev) { ev.preventDefault(); send({ command: 'Close' }); });
    el.input.addEventListener('keydown', function (ev) {
      if (ev.key === 'Enter' && !ev.shiftKey) { ev.preventDefault(); sendMessage(); }
      else if (ev.key === 'Escape') { ev.preventDefault(); send({ command: 'ToEditor' }); }
    });
    var e = early; early = [];
    e.forEach(function (m) { window.Quarnfold_OnData(m[0], m[1]); });
  });
})();
