// Style options on top of Prettier's CSS printer, used by scriptcss.js:
//   openingBraceNewLine       true: the "{" of a rule starts a line of its own
//   selectorGroupSpacing      "newline" (each selector of a group on its own
//                             line), "space" (one line, wrapped when too
//                             long) or "keep" (line breaks as written)
//   preventSplittingSelector  true: a complex selector is never wrapped
//   colorsUpperCase           true: hexadecimal colours in upper case
// Defines QfPrettierCssExtended, a Prettier plug-in whose parsers "css",
// "less" and "scss" take the place of the stock ones.
(function (root) {
  "use strict";
  function make(prettier, postcss) {
    var builders = prettier.doc.builders, mapDoc = prettier.doc.utils.mapDoc;
    var base = postcss.printers.postcss;
    var astFormat = "postcss-extended";
    var parsers = {};
    ["css", "less", "scss"].forEach(function (name) {
      parsers[name] = Object.assign({}, postcss.parsers[name], { astFormat: astFormat });
    });
    function isHardSeparator(d) {
      // [",", hardline] as the stock printer joins the selectors of a group
      return Array.isArray(d) && d.length === 2 && d[0] === "," && Array.isArray(d[1]) &&
             d[1].length > 0 && d[1][0] && d[1][0].type === "line" && d[1][0].hard;
    }
    function softToSpace(doc) {
      return mapDoc(doc, function (d) {
        return d && d.type === "line" && !d.hard && !d.soft ? " " : d;
      });
    }
    function print(path, options, print, args) {
      var doc = base.print(path, options, print, args);
      var node = path.node;
      if (!node || typeof node !== "object") return doc;
      if (node.type === "css-rule" && options.openingBraceNewLine === true && Array.isArray(doc)) {
        // [selector, important, [" ", "{", body..., "}"]]
        doc = doc.map(function (part) {
          if (Array.isArray(part) && part[0] === " " && part[1] === "{")
            return [builders.hardline].concat(part.slice(1));
          return part;
        });
      } else if (node.type === "selector-root" && options.selectorGroupSpacing &&
                 options.selectorGroupSpacing !== "newline") {
        var written = path.parent && path.parent.raws && typeof path.parent.raws.selector === "string"
                        ? path.parent.raws.selector : null;
        var index = 0;
        // The stock printer joins the group with one shared separator
        // object, so every occurrence is replaced on its own (no cache).
        var replace = function (d) {
          if (isHardSeparator(d)) {
            var i = index++;
            if (options.selectorGroupSpacing === "keep") {
              var a = node.nodes[i], b = node.nodes[i + 1];
              var broken = written && a && b && a.source && b.source &&
                           /[\r\n]/.test(written.substring(a.source.endOffset, b.source.startOffset));
              return [",", broken ? builders.hardline : " "];
            }
            return [",", builders.line];
          }
          if (Array.isArray(d)) return d.map(replace);
          if (d && typeof d === "object" && d.type === "group" && d.contents !== undefined)
            return Object.assign({}, d, { contents: replace(d.contents) });
          return d;
        };
        doc = replace(doc);
      } else if (node.type === "selector-combinator" && options.preventSplittingSelector === true) {
        doc = softToSpace(doc);
      } else if (node.type === "css-decl" && options.colorsUpperCase === true) {
        doc = mapDoc(doc, function (d) {
          return typeof d === "string" && /^#[0-9a-fA-F]{3,8}$/.test(d) ? d.toUpperCase() : d;
        });
      }
      return doc;
    }
    var printer = Object.assign({}, base, { print: print });
    var printers = {};
    printers[astFormat] = printer;
    return {
      parsers: parsers,
      printers: printers,
      options: {
        openingBraceNewLine: { type: "boolean", category: "CSS", default: false,
                               description: "Put the opening brace of a rule on a line of its own." },
        selectorGroupSpacing: { type: "choice", category: "CSS", default: "newline",
                                description: "How the selectors of a group are separated.",
                                choices: [{ value: "newline", description: "one per line" },
                                          { value: "space", description: "one line, wrapped when long" },
                                          { value: "keep", description: "as written" }] },
        preventSplittingSelector: { type: "boolean", category: "CSS", default: false,
                                    description: "Never wrap a complex selector." },
        colorsUpperCase: { type: "boolean", category: "CSS", default: false,
                           description: "Hexadecimal colours in upper case." }
      }
    };
  }
  root.QfMakePrettierCssExtended = make;
  if (root.prettier && root.prettierPlugins && root.prettierPlugins.postcss)
    root.QfPrettierCssExtended = make(root.prettier, root.prettierPlugins.postcss);
})(typeof globalThis !== "undefined" ? globalThis : this);
