// CSScomb: header form. The options object is a CSScomb configuration (keys
// starting with "-" belong to the options dialog and are ignored); an empty
// one selects the package's own "csscomb" configuration. "remove-comments"
// true drops the comments. The dialect follows the document's extension
// (a style block of a page is CSS).
(function () {
  var removeComments = {
    name: "remove-comments",
    runBefore: "always-semicolon",
    syntax: ["css", "less", "sass", "scss"],
    accepts: { boolean: [true] },
    process: function (ast) {
      var drop = function (node) {
        if (!node || !Array.isArray(node.content)) return;
        for (var i = node.content.length - 1; i >= 0; i--) {
          var child = node.content[i];
          if (child.type === "multilineComment" || child.type === "singlelineComment") {
            node.content.splice(i, 1);
            // The blanks on both sides of the comment become one.
            var before = node.content[i - 1], after = node.content[i];
            if ((!before || before.type === "space") && after && after.type === "space")
              node.content.splice(i, 1);
          } else {
            drop(child);
          }
        }
      };
      drop(ast);
    }
  };
  QfTools.QF_EXEC_CSSCOMB = function (channel, payload) {
    var h = QfSplitHeader(payload);
    var config = h.options;
    if (!config || typeof config !== "object" || Object.keys(config).length === 0)
      config = CSScomb.getConfig("csscomb");
    var comb = CSScomb();
    comb.use(removeComments);
    comb.configure(config);
    comb.processString(h.source, { syntax: QfCssSyntax(h.fileName), filename: "" }).then(
      function (out) { QfReply(channel, out, ""); },
      function (e) { QfReply(channel, "", QfErrorText(e, e && e.line)); });
  };
})();
