// Peer of the css-scan benchmark: css-tree parses a style sheet and a walk
// collects its selectors and declarations; the time of parse plus walk is
// measured inside the process and printed with the counts.
import { readFileSync } from 'node:fs';
import { parse, walk } from 'css-tree';

const text = readFileSync(process.argv[2], 'utf8');
const t0 = process.hrtime.bigint();
const ast = parse(text, { parseValue: false, parseAtrulePrelude: false, parseRulePrelude: false });
let rules = 0;
let declarations = 0;
walk(ast, (node) => {
  if (node.type === 'Rule') rules++;
  else if (node.type === 'Declaration') declarations++;
});
const t1 = process.hrtime.bigint();
console.log(`rules=${rules} declarations=${declarations} seconds=${(Number(t1 - t0) / 1e9).toFixed(4)}`);
