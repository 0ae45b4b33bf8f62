// Builds data/scripts/terminal/xterm.min.js: the terminal emulator and its
// fit add-on for the terminal page, as one script that defines the globals
// Terminal and FitAddon, lowered to what the program's browser engine
// (Chromium 102) runs.
// Usage: node scripts/tools/bundle-xterm.js OUTPUT
'use strict';
const path = require('path');
const esbuild = require('esbuild');

const root = path.resolve(__dirname, '../..');
const out = process.argv[2] || path.join(root, 'data/scripts/terminal/xterm.min.js');
const entry = [
  "import { Terminal } from '@xterm/xterm';",
  "import { FitAddon } from '@xterm/addon-fit';",
  "window.Terminal = Terminal;",
  "window.FitAddon = FitAddon;",
].join('\n');

esbuild.buildSync({
  stdin: { contents: entry, resolveDir: root, loader: 'js' },
  bundle: true,
  minify: true,
  format: 'iife',
  target: ['chrome102'],
  outfile: out,
  logLevel: 'warning',
});
