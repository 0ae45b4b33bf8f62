// Peer of the tool-lint benchmark: jshint checks a script under node with
// the same ".jshintrc" options as ours; prints "seconds=S messages=N" (the
// check alone, timed inside the process) and writes one
// "line,character,code" line a message to OUT.
import { readFileSync, writeFileSync } from 'node:fs';
import jshint from 'jshint';

const [file, optionsFile, outFile] = process.argv.slice(2);
let source = readFileSync(file, 'utf8');
if (source.endsWith('\n')) source = source.slice(0, -1);
const options = JSON.parse(readFileSync(optionsFile, 'utf8'));
const t0 = process.hrtime.bigint();
jshint.JSHINT(source, options, options.globals || {});
const errors = jshint.JSHINT.errors.filter((e) => e);
const t1 = process.hrtime.bigint();
writeFileSync(outFile, errors.map((e) => `${e.line},${e.character},${e.code}\n`).join(''));
console.log(`seconds=${(Number(t1 - t0) / 1e9).toFixed(4)} messages=${errors.length}`);
