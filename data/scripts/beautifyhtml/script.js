// HTML beautifier (js-beautify, with its script and style beautifiers for
// inline blocks): header form, the options file's object as options.
QfTools.QF_EXEC_HTMLBEAUTIFY = function (channel, payload) {
  var h = QfSplitHeader(payload);
  QfReply(channel, html_beautify(h.source, h.options), "");
};
