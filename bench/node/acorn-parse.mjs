// Peer of the js-parse benchmark: acorn parses every script of a list file
// (one path a line) in one process, reading included. With "--filter" it
// prints only the paths it accepts (as a script, else as a module), which
// becomes the list both sides are timed on.
import { readFileSync } from 'node:fs';
import { parse } from 'acorn';

const filter = process.argv[3] === '--filter';
const files = readFileSync(process.argv[2], 'utf8').split('\n').filter((f) => f.length > 0);
const t0 = process.hrtime.bigint();
let nodes = 0;
let accepted = 0;
for (const file of files) {
  const text = readFileSync(file, 'utf8');
  let ast = null;
  for (const sourceType of ['script', 'module']) {
    try {
      ast = parse(text, { ecmaVersion: 'latest', sourceType, allowHashBang: true });
      break;
    } catch (e) {
      ast = null;
    }
  }
  if (ast === null) continue;
  accepted++;
  nodes += ast.body.length;
  if (filter) console.log(file);
}
const t1 = process.hrtime.bigint();
if (!filter)
  console.log(`files=${accepted} statements=${nodes} seconds=${(Number(t1 - t0) / 1e9).toFixed(4)}`);
