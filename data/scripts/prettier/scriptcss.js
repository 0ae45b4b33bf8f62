// Prettier for CSS, LESS and SCSS: header form; the options object is
// Prettier's plus the style options of postcssextended.js. Without a
// "parser" the document's extension chooses one.
QfTools.QF_EXEC_CSSPRETTIER = function (channel, payload) {
  var h = QfSplitHeader(payload);
  var options = Object.assign({}, h.options);
  if (["css", "less", "scss"].indexOf(options.parser) < 0) {
    var syntax = QfCssSyntax(h.fileName);
    options.parser = syntax === "sass" ? "scss" : syntax;
  }
  options.plugins = [prettierPlugins.postcss, QfPrettierCssExtended];
  prettier.format(h.source, options).then(
    function (out) { QfReply(channel, out, ""); },
    function (e) { QfReply(channel, "", QfErrorText(e, e && e.loc && e.loc.start && e.loc.start.line)); });
};
