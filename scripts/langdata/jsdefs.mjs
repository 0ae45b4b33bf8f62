// Prints the JavaScript definition file (javascr.ini): the DOM interfaces
// of @webref/idl read with webidl2, the ECMAScript built-ins of the
// typescript package's lib declarations, the global objects, the reserved
// words and the alias sections the type resolver names. No descriptions.
import { readFileSync, readdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import * as WebIDL2 from 'webidl2';
import ts from 'typescript';

const require = createRequire(import.meta.url);
const idlDir = path.dirname(require.resolve('@webref/idl/package.json'));
const tsLib = path.join(path.dirname(require.resolve('typescript/package.json')), 'lib');

const sections = new Map(); // name -> Map(member -> fields)
const inheritance = new Map();
const section = (name) => {
  if (!sections.has(name)) sections.set(name, new Map());
  return sections.get(name);
};

// IDL types as the section the next segment of an expression reads.
const STRINGS = new Set(['DOMString', 'USVString', 'ByteString', 'CSSOMString']);
const NUMBERS = new Set(['byte', 'octet', 'short', 'unsigned short', 'long', 'unsigned long', 'long long',
  'unsigned long long', 'float', 'unrestricted float', 'double', 'unrestricted double', 'bigint']);
function idlTypeName(t) {
  if (!t) return '';
  if (t.union) return '';
  if (t.generic === 'sequence' || t.generic === 'FrozenArray' || t.generic === 'ObservableArray') return 'Array';
  if (t.generic === 'Promise') return 'Promise';
  if (t.generic === 'record') return 'Object';
  if (t.generic) return '';
  const name = typeof t.idlType === 'string' ? t.idlType : idlTypeName(t.idlType);
  if (STRINGS.has(name)) return 'String';
  if (NUMBERS.has(name)) return 'Number';
  if (name === 'boolean') return 'Boolean';
  if (name === 'any' || name === 'object') return 'Object';
  if (name === 'undefined' || name === 'void') return '';
  // The HTML IDL names the outer window "WindowProxy" without defining it:
  // its members are those of Window.
  if (name === 'WindowProxy') return 'Window';
  return name;
}
const params = (args) => '(' + args.map((a) => (a.optional ? '[' + a.name + ']' : a.name) + (a.variadic ? '...' : ''))
  .join(', ') + ')';

const interfaces = new Map(); // name -> {members: [], inheritance}
const mixins = new Map();
const includes = [];
const files = readdirSync(idlDir).filter((f) => f.endsWith('.idl')).sort();
for (const f of files) {
  let ast;
  try {
    ast = WebIDL2.parse(readFileSync(path.join(idlDir, f), 'utf8'));
  } catch (e) {
    continue;
  }
  for (const def of ast) {
    if (def.type === 'interface' || def.type === 'callback interface' || def.type === 'namespace') {
      const entry = interfaces.get(def.name) || { members: [], inheritance: null };
      if (def.inheritance) entry.inheritance = def.inheritance;
      entry.members.push(...def.members);
      interfaces.set(def.name, entry);
    } else if (def.type === 'interface mixin') {
      const entry = mixins.get(def.name) || [];
      entry.push(...def.members);
      mixins.set(def.name, entry);
    } else if (def.type === 'includes') {
      includes.push([def.target, def.includes]);
    }
  }
}
for (const [target, mixin] of includes) {
  if (interfaces.has(target) && mixins.has(mixin)) interfaces.get(target).members.push(...mixins.get(mixin));
}

function addMember(map, name, fields) {
  if (!name || map.has(name) || name.includes('%') || name.includes('=')) return;
  map.set(name, fields.join(';'));
}

for (const [name, entry] of interfaces) {
  const map = section(name);
  if (entry.inheritance) inheritance.set(name, entry.inheritance);
  for (const m of entry.members) {
    if (m.type === 'attribute') {
      const type = idlTypeName(m.idlType);
      const kind = type === 'EventHandler' || (m.idlType && m.idlType.idlType === 'EventHandler') ? '2' : '0';
      addMember(map, m.name, [kind, '1', '', '', '', kind === '2' ? '' : type, '']);
    } else if (m.type === 'operation' && m.name) {
      addMember(map, m.name, ['1', '1', params(m.arguments), '', '', idlTypeName(m.idlType), '']);
    } else if (m.type === 'const') {
      addMember(map, m.name, ['0', '1', '', '', '', idlTypeName(m.idlType), '']);
    }
  }
}

// ECMAScript built-ins: interface X (instances) and XConstructor (statics).
const libFiles = readdirSync(tsLib)
  .filter((f) => /^lib\.es(5|20\d\d(\.[a-z]+)*)\.d\.ts$/.test(f) && !f.includes('full'))
  .sort();
const esGlobals = new Map();
const tsInterfaces = new Map();
const typeText = (node) => {
  if (!node) return '';
  if (ts.isTypeReferenceNode(node)) return node.typeName.getText();
  if (node.kind === ts.SyntaxKind.StringKeyword) return 'String';
  if (node.kind === ts.SyntaxKind.NumberKeyword) return 'Number';
  if (node.kind === ts.SyntaxKind.BooleanKeyword) return 'Boolean';
  if (ts.isArrayTypeNode(node)) return 'Array';
  return '';
};
for (const f of libFiles) {
  const src = ts.createSourceFile(f, readFileSync(path.join(tsLib, f), 'utf8'), ts.ScriptTarget.Latest, true);
  for (const st of src.statements) {
    if (ts.isInterfaceDeclaration(st)) {
      const list = tsInterfaces.get(st.name.text) || [];
      list.push(...st.members);
      tsInterfaces.set(st.name.text, list);
    } else if (ts.isVariableStatement(st)) {
      for (const d of st.declarationList.declarations) {
        esGlobals.set(d.name.getText(), ['0', '', '', '', '', d.type ? typeText(d.type).replace(/Constructor$/, '') : '', '']);
      }
    } else if (ts.isFunctionDeclaration(st) && st.name) {
      esGlobals.set(st.name.text, ['1', '', '(' + st.parameters.map((p) => p.name.getText()).join(', ') + ')', '', '',
        typeText(st.type), '']);
    }
  }
}
const esObjects = [...esGlobals.keys()].filter((n) => tsInterfaces.has(n) || tsInterfaces.has(n + 'Constructor'));
for (const name of esObjects) {
  if (sections.has(name)) continue;
  const map = section(name);
  for (const iface of [name, name + 'Constructor']) {
    for (const m of tsInterfaces.get(iface) || []) {
      if (!m.name || !ts.isIdentifier(m.name)) continue;
      const member = m.name.text;
      if (ts.isMethodSignature(m)) {
        addMember(map, member, ['1', '1', '(' + m.parameters.map((p) => (p.questionToken ? '[' + p.name.getText() + ']'
          : p.name.getText())).join(', ') + ')', '', '', typeText(m.type), '']);
      } else if (ts.isPropertySignature(m)) {
        addMember(map, member, ['0', '1', '', '', '', typeText(m.type), '']);
      }
    }
  }
}

// Alias sections the resolver names, as copies.
const ALIASES = { anchor: 'HTMLAnchorElement', image: 'HTMLImageElement', link: 'HTMLLinkElement',
  form: 'HTMLFormElement', cssstylesheet: 'CSSStyleSheet', option: 'HTMLOptionElement',
  TableCell: 'HTMLTableCellElement', TableRow: 'HTMLTableRowElement', frame: 'HTMLFrameElement',
  style: 'CSSStyleDeclaration' };
for (const [alias, target] of Object.entries(ALIASES)) {
  if (!sections.has(target)) continue;
  sections.set(alias, new Map(sections.get(target)));
  if (inheritance.has(target)) inheritance.set(alias, inheritance.get(target));
}

const objects = new Map();
for (const m of (interfaces.get('Window') || { members: [] }).members) {
  if (m.type === 'attribute' && m.name && !objects.has(m.name)) objects.set(m.name, ['0', '', '', '', '', idlTypeName(m.idlType), '']);
}
for (const [name, fields] of esGlobals) if (!objects.has(name)) objects.set(name, fields);

const KEYWORDS = ['await', 'break', 'case', 'catch', 'class', 'const', 'continue', 'debugger', 'default', 'delete',
  'do', 'else', 'enum', 'export', 'extends', 'false', 'finally', 'for', 'function', 'if', 'implements', 'import',
  'in', 'instanceof', 'interface', 'let', 'new', 'null', 'package', 'private', 'protected', 'public', 'return',
  'static', 'super', 'switch', 'this', 'throw', 'true', 'try', 'typeof', 'var', 'void', 'while', 'with', 'yield'];
const EXPRESSION = new Set(['await', 'class', 'delete', 'false', 'function', 'in', 'instanceof', 'new', 'null',
  'super', 'this', 'true', 'typeof', 'void', 'yield']);

const byName = (a, b) => (a < b ? -1 : a > b ? 1 : 0);

// The Language Browser: "%objects_common" (the ECMAScript globals that are
// objects, with the browser's everyday objects), the simple section "Global
// Functions", and each section's "%type": 0 for a section an object is used
// through by name (Math, document's Document ...), 1 for interfaces reached
// only through instances.
const typeOf = (name, fields) => (fields[5] && sections.has(fields[5]) ? fields[5] : name);
const common = new Map();
for (const [name, fields] of esGlobals) {
  if (fields[0] !== '1' && sections.has(typeOf(name, fields))) common.set(name, fields);
}
for (const name of ['window', 'document', 'navigator', 'location', 'history', 'screen', 'console', 'localStorage']) {
  const fields = [...(objects.get(name) || ['0', '', '', '', '', '', ''])];
  if (!fields[5] || !sections.has(fields[5])) fields[5] = name;
  common.set(name, fields);
}
const globalFunctions = section('Global Functions');
for (const [name, fields] of esGlobals) {
  if (fields[0] === '1') globalFunctions.set(name, ['1', '1', ...fields.slice(2)].join(';'));
}
const byNameSections = new Set();
for (const [name, fields] of [...objects, ...common]) byNameSections.add(typeOf(name, fields));

const lines = ['[%objects]'];
for (const name of [...objects.keys()].sort(byName)) lines.push(name + '=' + objects.get(name).join(';'));
lines.push('', '[%objects_common]');
for (const name of [...common.keys()].sort(byName)) lines.push(name + '=' + common.get(name).join(';'));
lines.push('', '[%SimpleSections]', 'Global Functions');
lines.push('', '[%inheritance]');
for (const name of [...inheritance.keys()].sort(byName)) lines.push(name + '=' + inheritance.get(name));
lines.push('', '[%keywords]');
for (const k of KEYWORDS) lines.push(k + '=' + (EXPRESSION.has(k) ? 'expression' : 'statement'));
// Section names compare without case: the first of equal names wins.
const seen = new Set();
for (const name of [...sections.keys()].sort(byName)) {
  if (seen.has(name.toLowerCase()) || name.startsWith('%')) continue;
  seen.add(name.toLowerCase());
  lines.push('', '[' + name + ']');
  if (name !== 'Global Functions') lines.push('%type=' + (byNameSections.has(name) ? '0' : '1'));
  const map = sections.get(name);
  for (const member of [...map.keys()].sort(byName)) lines.push(member + '=' + map.get(member));
}
process.stdout.write(lines.join('\n') + '\n');
