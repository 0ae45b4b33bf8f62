// Prints, as JSON, the value grammars of the CSS properties and named
// sub-syntaxes given on stdin ({"properties": {name: syntax}, "syntaxes":
// {name: syntax}}), each flattened to its items: keywords, functions as
// "name()", kinds as "<name>", other properties' values as "<'name'>".
import { definitionSyntax } from 'css-tree';
import { readFileSync } from 'node:fs';

const input = JSON.parse(readFileSync(0, 'utf8'));

function flatten(syntax) {
  const items = [];
  const seen = new Set();
  const add = (item) => {
    if (!seen.has(item)) {
      seen.add(item);
      items.push(item);
    }
  };
  let ast;
  try {
    ast = definitionSyntax.parse(syntax);
  } catch (e) {
    return items;
  }
  // Function arguments are not values of the property itself.
  const visit = (node) => {
    switch (node.type) {
      case 'Group':
        // A function's arguments run to its ")" token (nested calls too).
        for (let i = 0, depth = 0; i < node.terms.length; i++) {
          const term = node.terms[i];
          if (term.type === 'Function') {
            if (depth === 0) add(term.name + '()');
            depth++;
            continue;
          }
          if (term.type === 'Token' && term.value === ')') {
            if (depth > 0) depth--;
            continue;
          }
          if (depth === 0) visit(term);
        }
        break;
      case 'Multiplier':
        visit(node.term);
        break;
      case 'Keyword':
        add(node.name);
        break;
      case 'Type':
        add('<' + node.name + '>');
        break;
      case 'Property':
        add("<'" + node.name + "'>");
        break;
      case 'Function':
        add(node.name + '()');
        break;
      default:
        break;
    }
  };
  visit(ast);
  return items;
}

const out = { properties: {}, syntaxes: {} };
for (const kind of ['properties', 'syntaxes']) {
  for (const [name, syntax] of Object.entries(input[kind] || {})) {
    out[kind][name] = flatten(syntax);
  }
}
process.stdout.write(JSON.stringify(out));
