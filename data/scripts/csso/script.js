// CSSO: lines form; the minified style sheet with the library's defaults.
QfTools.QF_EXEC_CSSO = function (channel, payload) {
  try {
    QfReply(channel, csso.minify(payload).css, "");
  } catch (e) {
    QfReply(channel, "", QfErrorText(e, e && e.line));
  }
};
