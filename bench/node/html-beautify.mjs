// The peer of tool-beautify: js-beautify's HTML beautifier under node on the
// same text and options; prints "seconds=S chars=N" (module load included,
// process start excluded) and writes the result to OUT.
// node html-beautify.mjs FILE OPTIONS OUT
import { readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
const [file, optionsFile, out] = process.argv.slice(2);
const text = readFileSync(file, "utf8");
const options = JSON.parse(readFileSync(optionsFile, "utf8"));
const t0 = process.hrtime.bigint();
const require = createRequire(import.meta.url);
const beautify = require("../../node_modules/js-beautify");
const result = beautify.html(text, options);
const s = Number(process.hrtime.bigint() - t0) / 1e9;
writeFileSync(out, result);
console.log(`seconds=${s.toFixed(4)} chars=${result.length}`);
