// The code tools' packages under node, for the peer tables of the tool
// runner: node peer.mjs TOOL OPTIONS INPUT
//   TOOL     prettier-css | prettier-js | csscomb | csso | terser | html | jshint
//            (jshint writes one "line,character,code" line a message)
//   OPTIONS  the option file (JSON) the program uses for that tool ("-": none)
//   INPUT    the text the program sends (UTF-8)
// Writes the package's output to standard output; on an error, exit code 1
// and "line<TAB>message" on standard error (line 0 when the package gives
// none).
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import * as prettier from 'prettier';
import * as postcssPlugin from 'prettier/plugins/postcss';
import * as babelPlugin from 'prettier/plugins/babel';
import * as estreePlugin from 'prettier/plugins/estree';
import { minify as cssoMinify } from 'csso';
import { minify as terserMinify } from 'terser';
import beautify from 'js-beautify';

const [tool, optionsFile, inputFile] = process.argv.slice(2);
const text = readFileSync(inputFile, 'utf8');
const options = optionsFile === '-' ? {} : JSON.parse(readFileSync(optionsFile, 'utf8'));

// The program's style plug-in on top of Prettier's CSS printer.
function extendedCssPlugin() {
  const require = createRequire(import.meta.url);
  const file = fileURLToPath(new URL('../../../../../data/scripts/prettier/postcssextended.js', import.meta.url));
  require(file);
  return globalThis.QfMakePrettierCssExtended(prettier, postcssPlugin);
}

try {
  let out;
  if (tool === 'prettier-css') {
    out = await prettier.format(text, { ...options, plugins: [postcssPlugin, extendedCssPlugin()] });
  } else if (tool === 'prettier-js') {
    out = await prettier.format(text, { parser: 'babel', ...options, plugins: [babelPlugin, estreePlugin] });
  } else if (tool === 'csscomb') {
    const Comb = createRequire(import.meta.url)('csscomb');
    const comb = new Comb();
    comb.configure(Object.keys(options).length ? options : Comb.getConfig('csscomb'));
    out = await comb.processString(text, { syntax: 'css', filename: '' });
  } else if (tool === 'csso') {
    out = cssoMinify(text).css;
  } else if (tool === 'terser') {
    out = (await terserMinify(text)).code;
  } else if (tool === 'jshint') {
    const { JSHINT } = createRequire(import.meta.url)('jshint');
    JSHINT(text, options, options.globals || {});
    out = JSHINT.errors.filter((e) => e).map((e) => `${e.line},${e.character},${e.code}\n`).join('');
  } else if (tool === 'html') {
    out = beautify.html(text, options);
  } else {
    throw new Error('unknown tool ' + tool);
  }
  process.stdout.write(out);
} catch (e) {
  const line = (e && e.loc && e.loc.start && e.loc.start.line) || (e && e.line) || 0;
  process.stderr.write(`${line}\t${String(e && e.message || e).split('\n')[0]}`);
  process.exit(1);
}
