// Peer of the complete-js benchmark: TypeScript's language service over the
// same script; at each caret (just after a ".") the script is edited once
// (the dot typed again, a new version) and the completions asked for; each
// request, edit included, is timed inside the process. Prints the median
// and the 95th percentile in milliseconds.
import { readFileSync } from 'node:fs';
import ts from 'typescript';

const [file, caretsFile] = process.argv.slice(2);
const original = readFileSync(file, 'utf8');
const carets = readFileSync(caretsFile, 'utf8').trim().split('\n').map((l) => l.split(' ').map(Number));
const lineStarts = [0];
for (let i = 0; i < original.length; i++) if (original[i] === '\n') lineStarts.push(i + 1);

const name = '/bench/script.js';
let text = original;
let version = 1;
const host = {
  getScriptFileNames: () => [name],
  getScriptVersion: () => String(version),
  getScriptSnapshot: (f) => (f === name ? ts.ScriptSnapshot.fromString(text) : undefined),
  getCurrentDirectory: () => '/bench',
  getCompilationSettings: () => ({ allowJs: true, checkJs: false, target: ts.ScriptTarget.ES2022, lib: ['lib.es2022.d.ts', 'lib.dom.d.ts'] }),
  getDefaultLibFileName: (o) => ts.getDefaultLibFilePath(o),
  fileExists: (f) => f === name || ts.sys.fileExists(f),
  readFile: (f) => (f === name ? text : ts.sys.readFile(f)),
};
const ls = ts.createLanguageService(host, ts.createDocumentRegistry());
// The first request builds the program and loads the library declarations:
// not timed, as our side's definition file is read before the first too.
ls.getCompletionsAtPosition(name, 0, {});
const times = [];
let rows = 0;
for (const [line, character] of carets) {
  const pos = lineStarts[line] + character;
  const t0 = process.hrtime.bigint();
  text = text.slice(0, pos - 1) + '.' + text.slice(pos);
  version++;
  const list = ls.getCompletionsAtPosition(name, pos, { triggerCharacter: '.' });
  times.push(Number(process.hrtime.bigint() - t0) / 1e6);
  rows += list ? list.entries.length : 0;
}
times.sort((a, b) => a - b);
const median = times[Math.floor((times.length - 1) / 2)];
const p95 = times[Math.min(times.length - 1, Math.ceil(times.length * 0.95) - 1)];
console.log(`rows=${rows} median_ms=${median.toFixed(3)} p95_ms=${p95.toFixed(3)} seconds=${(median / 1000).toFixed(6)}`);
