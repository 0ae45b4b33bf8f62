// Peer of the inspector-css benchmark: vscode-css-languageservice answering
// a hover at each caret of a carets file ("line column" per line, 0-based)
// after one edit there (a new version of the sheet, parsed again); each
// timed inside the process; prints the median and the 95th percentile in
// milliseconds.
import { readFileSync } from 'node:fs';
import { getCSSLanguageService } from 'vscode-css-languageservice';
import { TextDocument } from 'vscode-languageserver-textdocument';

const [file, caretsFile] = process.argv.slice(2);
const text = readFileSync(file, 'utf8');
const carets = readFileSync(caretsFile, 'utf8').trim().split('\n').map((l) => l.split(' ').map(Number));
let doc = TextDocument.create('file:///bench.css', 'css', 1, text);
const ls = getCSSLanguageService();
const times = [];
let answers = 0;
for (const [line, character] of carets) {
  const t0 = process.hrtime.bigint();
  // The edit: the character at the caret typed again.
  const at = { line, character };
  const ch = doc.getText({ start: at, end: { line, character: character + 1 } });
  doc = TextDocument.update(doc, [{ range: { start: at, end: { line, character: character + 1 } }, text: ch }], doc.version + 1);
  const sheet = ls.parseStylesheet(doc);
  const hover = ls.doHover(doc, at, sheet);
  times.push(Number(process.hrtime.bigint() - t0) / 1e6);
  answers += hover ? 1 : 0;
}
times.sort((a, b) => a - b);
const median = times[Math.floor((times.length - 1) / 2)];
const p95 = times[Math.min(times.length - 1, Math.ceil(times.length * 0.95) - 1)];
console.log(`rows=${answers} median_ms=${median.toFixed(3)} p95_ms=${p95.toFixed(3)} seconds=${(median / 1000).toFixed(6)}`);
