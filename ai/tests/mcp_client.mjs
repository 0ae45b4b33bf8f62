// An MCP client of the coding agents' kind, built on the SDK's own clients,
// for the end-to-end tests of the editor's agent servers.
//
//   node mcp_client.mjs ws <pid> <calls.json>
//       finds the WebSocket server through the lock file of process <pid> in
//       $CLAUDE_CONFIG_DIR/ide and connects with the token of that file;
//   node mcp_client.mjs http <url> <token> <calls.json>
//       posts to an HTTP server with the header "x-ide-auth".
//
// calls.json: [{"tool": name, "args": {...}} | {"wait": ms}, ...]. The
// output is one JSON line: {"server": serverInfo, "tools": [names],
// "results": [tool results], "notifications": [{method, params}]}.
// With the call {"ready": true} the client prints "READY" and waits for a
// line on its standard input before it goes on.
import fs from 'node:fs';
import path from 'node:path';
import readline from 'node:readline';
import WebSocket from 'ws';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { WebSocketClientTransport } from '@modelcontextprotocol/sdk/client/websocket.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';

const [mode, a1, a2, a3] = process.argv.slice(2);
let transport;
let callsFile;
if (mode === 'ws') {
  const dir = path.join(process.env.CLAUDE_CONFIG_DIR, 'ide');
  let port = 0;
  let token = '';
  for (const name of fs.readdirSync(dir)) {
    if (!name.endsWith('.lock')) continue;
    const lock = JSON.parse(fs.readFileSync(path.join(dir, name), 'utf8'));
    if (String(lock.pid) === a1 && lock.transport === 'ws') {
      port = Number(name.slice(0, -5));
      token = lock.authToken;
    }
  }
  if (!port) throw new Error('no lock file of process ' + a1);
  globalThis.WebSocket = class extends WebSocket {
    constructor(url, protocols) {
      super(url, protocols, { headers: { 'x-claude-code-ide-authorization': token } });
    }
  };
  transport = new WebSocketClientTransport(new URL(`ws://127.0.0.1:${port}`));
  callsFile = a2;
} else {
  transport = new StreamableHTTPClientTransport(new URL(a1), { requestInit: { headers: { 'x-ide-auth': a2 } } });
  callsFile = a3;
}

const notifications = [];
const client = new Client({ name: 'vellumo-test-agent', version: '1.0' });
client.fallbackNotificationHandler = async (n) => { notifications.push({ method: n.method, params: n.params }); };
await client.connect(transport);
const tools = (await client.listTools()).tools.map((t) => t.name);
const results = [];
const calls = JSON.parse(fs.readFileSync(callsFile, 'utf8'));
const lines = readline.createInterface({ input: process.stdin })[Symbol.asyncIterator]();
for (const c of calls) {
  if (c.wait) { await new Promise((r) => setTimeout(r, c.wait)); continue; }
  if (c.ready) { console.log('READY'); await lines.next(); continue; }
  results.push(await client.callTool({ name: c.tool, arguments: c.args ?? {} }));
}
console.log(JSON.stringify({ server: client.getServerVersion(), tools, results, notifications }));
await client.close();
process.exit(0);
