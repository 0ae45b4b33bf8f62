// Terser: minifies the script of the payload (lines form) with the
// library's default options. An error names its line ("[n] ...") so the
// caret can go there.
QfTools.QF_EXEC_TERSER = function (channel, payload) {
  Terser.minify(payload).then(function (r) { QfReply(channel, r.code, ""); },
                              function (e) { QfReply(channel, "", QfErrorText(e, e && e.line)); });
};
