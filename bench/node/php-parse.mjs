// Peer of the php-parse benchmark: php-parser reads and parses every file of
// a list (one path a line) in one process and walks each tree for the
// declarations (classes, interfaces, traits, enums, functions, methods,
// properties, class constants, constants, namespaces, use aliases) with
// their positions. Prints the files, the declarations, the files it could
// not parse and the seconds of the work (reading included).
import { readFileSync } from 'node:fs';
import PhpParser from 'php-parser';

const KINDS = new Set(['class', 'interface', 'trait', 'enum', 'function', 'method', 'property', 'classconstant',
  'constantstatement', 'namespace', 'useitem']);

const files = readFileSync(process.argv[2], 'utf8').split('\n').filter((l) => l.length > 0);
const parser = new PhpParser({
  parser: { extractDoc: true, suppressErrors: true, php8: true },
  ast: { withPositions: true },
});

function walk(node, found) {
  if (!node || typeof node !== 'object') return;
  if (Array.isArray(node)) {
    for (const n of node) walk(n, found);
    return;
  }
  if (typeof node.kind === 'string' && KINDS.has(node.kind) && node.loc) found.count++;
  for (const key of Object.keys(node)) {
    if (key === 'loc' || key === 'leadingComments' || key === 'trailingComments') continue;
    const v = node[key];
    if (v && typeof v === 'object') walk(v, found);
  }
}

const t0 = process.hrtime.bigint();
const found = { count: 0 };
let failed = 0;
for (const file of files) {
  let text;
  try {
    text = readFileSync(file, 'utf8');
  } catch {
    failed++;
    continue;
  }
  try {
    walk(parser.parseCode(text, file), found);
  } catch {
    failed++;
  }
}
const t1 = process.hrtime.bigint();
console.log(`files=${files.length} declarations=${found.count} failed=${failed} seconds=${(Number(t1 - t0) / 1e9).toFixed(4)}`);
