// Terser: minifies the script of the payload (lines form) with the
// library's default options.
QfTools.QF_EXEC_TERSER = function (channel, payload) {
  Terser.minify(payload).then(function (r) { QfReply(channel, r.code, ""); },
                              function (e) { QfReply(channel, "", String(e && e.message || e)); });
};
