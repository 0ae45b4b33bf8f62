// Builds data/scripts/csscomb/bundle.js: CSScomb's formatter core with every
// option plug-in, for a browser page (no file system). Defines the global
// CSScomb(config) returning a configured formatter; CSScomb.getConfig(name)
// gives one of the package's predefined configurations.
// Usage: node scripts/tools/bundle-csscomb.js OUTPUT
'use strict';
const fs = require('fs');
const path = require('path');
const esbuild = require('esbuild');

const root = path.resolve(__dirname, '../..');
const lib = path.join(root, 'node_modules/csscomb/lib');
const out = process.argv[2] || path.join(root, 'data/scripts/csscomb/bundle.js');
const options = fs.readdirSync(path.join(lib, 'options')).filter(f => f.endsWith('.js')).sort();
const configs = ['csscomb', 'yandex', 'zen'];

// The entry mirrors the package's own constructor, with the option list
// fixed at build time instead of read from the disk at run time.
const entry = [
  "'use strict';",
  "const Comb = require(" + JSON.stringify(path.join(lib, 'core.js')) + ");",
  "const plugins = [" + options.map(o => "require(" + JSON.stringify(path.join(lib, 'options', o)) + ")").join(',\n') + "];",
  "const configs = {" + configs.map(c => JSON.stringify(c) + ": require(" +
      JSON.stringify(path.join(root, 'node_modules/csscomb/config', c + '.json')) + ")").join(',\n') + "};",
  "function CSScomb(config) {",
  "  const comb = new Comb();",
  "  plugins.forEach(p => comb.use(p));",
  "  if (typeof config === 'string') config = CSScomb.getConfig(config);",
  "  if (config && typeof config === 'object') comb.configure(config);",
  "  return comb;",
  "}",
  "CSScomb.getConfig = function (name) {",
  "  if (!Object.prototype.hasOwnProperty.call(configs, name)) throw new Error('Unknown CSScomb configuration: ' + name);",
  "  return JSON.parse(JSON.stringify(configs[name]));",
  "};",
  "globalThis.CSScomb = CSScomb;",
].join('\n');

// Node's built-in modules, the file helpers and the language polyfill are
// not needed to format a string in a page.
const empty = {
  name: 'empty-node-modules',
  setup(build) {
    build.onResolve({ filter: /^(fs|os|path|vow-fs|@babel\/polyfill)$/ }, a => ({ path: a.path, namespace: 'empty' }));
    build.onLoad({ filter: /.*/, namespace: 'empty' }, a => ({
      contents: a.path === 'os' ? "module.exports = { EOL: '\\n' };" : 'module.exports = {};',
      loader: 'js',
    }));
  },
};

esbuild.build({
  stdin: { contents: entry, resolveDir: lib, sourcefile: 'csscomb-entry.js', loader: 'js' },
  bundle: true,
  format: 'iife',
  platform: 'browser',
  target: 'es2019',
  define: { 'global': 'globalThis' },
  legalComments: 'none',
  logLevel: 'warning',
  plugins: [empty],
  outfile: out,
}).catch(e => { console.error(e.message || e); process.exit(1); });
