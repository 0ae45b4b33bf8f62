// Builds data/scripts/diff/diffkit.min.js: the side-by-side diff editor of
// the AI change preview page and its languages (HTML, CSS, JavaScript, PHP,
// Markdown), as one script that defines the global DiffKit, lowered to what
// the program's browser engine (Chromium 102) runs.
// Usage: node scripts/tools/bundle-diff.js OUTPUT
'use strict';
const path = require('path');
const esbuild = require('esbuild');

const root = path.resolve(__dirname, '../..');
const out = process.argv[2] || path.join(root, 'data/scripts/diff/diffkit.min.js');
const entry = [
  "import { MergeView, goToNextChunk } from '@codemirror/merge';",
  "import { EditorView, lineNumbers, drawSelection, highlightActiveLine, keymap } from '@codemirror/view';",
  "import { EditorState } from '@codemirror/state';",
  "import { defaultKeymap, history, historyKeymap, indentWithTab } from '@codemirror/commands';",
  "import { HighlightStyle, syntaxHighlighting, indentUnit } from '@codemirror/language';",
  "import { tags } from '@lezer/highlight';",
  "import { html } from '@codemirror/lang-html';",
  "import { css } from '@codemirror/lang-css';",
  "import { javascript } from '@codemirror/lang-javascript';",
  "import { php } from '@codemirror/lang-php';",
  "import { markdown } from '@codemirror/lang-markdown';",
  "window.DiffKit = { MergeView, goToNextChunk, EditorView, lineNumbers, drawSelection, highlightActiveLine,",
  "  keymap, EditorState, defaultKeymap, history, historyKeymap, indentWithTab, HighlightStyle,",
  "  syntaxHighlighting, indentUnit, tags, html, css, javascript, php, markdown };",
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
