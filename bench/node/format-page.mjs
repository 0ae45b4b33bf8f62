// Peer of the tool-format-page benchmark: Prettier under node formats every
// style block of a page, then every script block, with the program's shipped
// options (the style sheets with the program's style plug-in), and puts each
// result back indented like its opening tag, as the code tools do: the page
// in CR LF form, each block's result after a line break, every line break
// of it followed by the blanks (tabs kept) before the tag on its line.
// Prints "seconds=S chars=N" (the work alone, timed inside the process) and
// writes the page to OUT.
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import * as prettier from 'prettier';
import * as postcssPlugin from 'prettier/plugins/postcss';
import * as babelPlugin from 'prettier/plugins/babel';
import * as estreePlugin from 'prettier/plugins/estree';

const [pageFile, outFile] = process.argv.slice(2);
const scripts = fileURLToPath(new URL('../../data/scripts/', import.meta.url));
createRequire(import.meta.url)(scripts + 'prettier/postcssextended.js');
const extended = globalThis.QfMakePrettierCssExtended(prettier, postcssPlugin);
const cssOptions = JSON.parse(readFileSync(scripts + 'prettier/.prettierrc.json', 'utf8'));
const jsOptions = JSON.parse(readFileSync(scripts + 'prettier/.jsprettierrc.json', 'utf8'));

const lines = readFileSync(pageFile, 'utf8').split('\n');
if (lines.length && lines[lines.length - 1] === '') lines.pop();

// The text a tool gets for a block: its lines, each ended by a line feed.
function sent(contents) {
  const l = contents.split('\r\n');
  if (l.length > 1 && l[l.length - 1] === '') l.pop();
  return l.map((x) => x + '\n').join('');
}

function padding(text, tagStart) {
  let s = tagStart;
  while (s > 0 && text[s - 1] !== '\n' && text[s - 1] !== '\r') s--;
  return text.slice(s, tagStart).replace(/[^\t]/g, ' ');
}

async function formatBlocks(text, tag, format) {
  const re = new RegExp(`<${tag}\\b[^>]*>([\\s\\S]*?)</${tag}\\s*>`, 'gi');
  const blocks = [];
  for (let m; (m = re.exec(text)); ) {
    const contents = m[1];
    if (!contents.trim() || contents.includes('<?') || contents.includes('<%')) continue;
    const start = m.index + m[0].length - contents.length - `</${tag}>`.length;
    blocks.push({ start, length: contents.length, padding: padding(text, m.index), contents });
  }
  for (const b of blocks) b.result = await format(sent(b.contents));
  for (let i = blocks.length - 1; i >= 0; i--) {
    const b = blocks[i];
    const piece = ('\n' + b.result.replace(/\r\n/g, '\n').replace(/\r/g, '\n')).replace(/\n/g, '\r\n' + b.padding);
    text = text.slice(0, b.start) + piece + text.slice(b.start + b.length);
  }
  return text;
}

const t0 = process.hrtime.bigint();
let text = lines.map((l) => l + '\r\n').join('');
text = await formatBlocks(text, 'style', (s) =>
  prettier.format(s, { ...cssOptions, plugins: [postcssPlugin, extended] }));
text = await formatBlocks(text, 'script', (s) =>
  prettier.format(s, { parser: 'babel', ...jsOptions, plugins: [babelPlugin, estreePlugin] }));
const t1 = process.hrtime.bigint();
writeFileSync(outFile, text);
console.log(`seconds=${(Number(t1 - t0) / 1e9).toFixed(4)} chars=${text.length}`);
