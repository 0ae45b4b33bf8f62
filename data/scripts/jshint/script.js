// JSHint: header form; answers {"errors": [{line, character, code, reason}]}.
QfTools.QF_EXEC_JSHINT = function (channel, payload) {
  var h = QfSplitHeader(payload);
  JSHINT(h.source, h.options, h.options.globals || {});
  var out = [];
  for (var i = 0; i < JSHINT.errors.length; i++) {
    var e = JSHINT.errors[i];
    if (e) out.push({ line: e.line, character: e.character, code: e.code, reason: e.reason });
  }
  QfReply(channel, JSON.stringify({ errors: out }), "");
};
