// Feeds bytes to @xterm/headless as the terminal page is fed them and
// prints the buffer dump as JSON.
// Usage: node headless-dump.js PART1 PART2 COLS1 ROWS1 COLS2 ROWS2
// PART1 is written at COLS1 x ROWS1, the terminal is resized to
// COLS2 x ROWS2, then PART2 is written.
'use strict';
const fs = require('fs');
const path = require('path');
const { Terminal } = require(path.join(process.cwd(), 'node_modules/@xterm/headless'));
const dump = require('./dumpbuffer.js');

const [p1, p2, c1, r1, c2, r2] = process.argv.slice(2);
const term = new Terminal({ cols: +c1, rows: +r1, scrollback: 5000, allowProposedApi: true });
term.write(fs.readFileSync(p1), () => {
  term.resize(+c2, +r2);
  term.write(fs.readFileSync(p2), () => {
    process.stdout.write(JSON.stringify(dump(term)));
  });
});
