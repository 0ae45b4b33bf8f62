// Peer of the prefixize benchmark: postcss with autoprefixer adds vendor
// prefixes to a style sheet; the time is measured inside the process.
import { readFileSync } from 'node:fs';
import postcss from 'postcss';
import autoprefixer from 'autoprefixer';

const text = readFileSync(process.argv[2], 'utf8');
const t0 = process.hrtime.bigint();
const result = postcss([autoprefixer({ overrideBrowserslist: ['> 0.1%', 'last 10 versions', 'ie 10'] })]).process(text, { from: undefined });
const css = result.css;
const t1 = process.hrtime.bigint();
console.log(`bytes=${css.length} seconds=${(Number(t1 - t0) / 1e9).toFixed(4)}`);
