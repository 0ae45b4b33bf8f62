// Prettier for JavaScript: header form; the options object is Prettier's
// (parser "babel" unless it names another).
QfTools.QF_EXEC_PRETTIER = function (channel, payload) {
  var h = QfSplitHeader(payload);
  var options = Object.assign({}, h.options);
  options.parser = options.parser || "babel";
  options.plugins = [prettierPlugins.babel, prettierPlugins.estree];
  prettier.format(h.source, options).then(
    function (out) { QfReply(channel, out, ""); },
    function (e) { QfReply(channel, "", QfErrorText(e, e && e.loc && e.loc.start && e.loc.start.line)); });
};
