// Peer of the complete-html and complete-css benchmarks: the completion of
// vscode-html-languageservice or vscode-css-languageservice at the carets
// of a carets file ("line column" per line, 0-based), each timed inside the
// process; prints the median and the 95th percentile in milliseconds.
import { readFileSync } from 'node:fs';
import { getLanguageService as htmlService } from 'vscode-html-languageservice';
import { getCSSLanguageService } from 'vscode-css-languageservice';
import { TextDocument } from 'vscode-languageserver-textdocument';

const [kind, file, caretsFile] = process.argv.slice(2);
const text = readFileSync(file, 'utf8');
const carets = readFileSync(caretsFile, 'utf8').trim().split('\n').map((l) => l.split(' ').map(Number));
const doc = TextDocument.create('file:///bench.' + kind, kind, 1, text);
const times = [];
let rows = 0;
if (kind === 'html') {
  const ls = htmlService();
  const parsed = () => ls.parseHTMLDocument(doc);
  for (const [line, character] of carets) {
    const t0 = process.hrtime.bigint();
    const list = ls.doComplete(doc, { line, character }, parsed());
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
    rows += list.items.length;
  }
} else {
  const ls = getCSSLanguageService();
  for (const [line, character] of carets) {
    const t0 = process.hrtime.bigint();
    const sheet = ls.parseStylesheet(doc);
    const list = ls.doComplete(doc, { line, character }, sheet);
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
    rows += list.items.length;
  }
}
times.sort((a, b) => a - b);
const median = times[Math.floor((times.length - 1) / 2)];
const p95 = times[Math.min(times.length - 1, Math.ceil(times.length * 0.95) - 1)];
console.log(`rows=${rows} median_ms=${median.toFixed(3)} p95_ms=${p95.toFixed(3)} seconds=${(median / 1000).toFixed(6)}`);
