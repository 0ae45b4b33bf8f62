// Prints, one a line and sorted, the class names that css-tree finds in the
// selectors of a style sheet outside pseudo-class arguments (with --inside,
// those found only inside such arguments).
import { readFileSync } from 'node:fs';
import { parse, walk } from 'css-tree';

const [file, mode] = process.argv.slice(2);
const ast = parse(readFileSync(file, 'utf8'), { parseValue: false, parseAtrulePrelude: false });
const outside = new Set();
const inside = new Set();
let depth = 0;
walk(ast, {
  enter(node) {
    if (node.type === 'PseudoClassSelector' || node.type === 'PseudoElementSelector') depth++;
    else if (node.type === 'ClassSelector') (depth > 0 ? inside : outside).add(node.name);
  },
  leave(node) {
    if (node.type === 'PseudoClassSelector' || node.type === 'PseudoElementSelector') depth--;
  },
});
const list = mode === '--inside' ? [...inside].filter((n) => !outside.has(n)) : [...outside];
process.stdout.write(list.sort().map((n) => n + '\n').join(''));
