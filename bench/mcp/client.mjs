// The client side of the agent-server benchmarks: the MCP SDK's client makes
// COUNT calls of one tool and prints the seconds they took.
//   node client.mjs ws PORT TOKEN TOOL ARGS-JSON COUNT
//   node client.mjs http URL TOKEN TOOL ARGS-JSON COUNT
import WebSocket from 'ws';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { WebSocketClientTransport } from '@modelcontextprotocol/sdk/client/websocket.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';

const [mode, where, token, tool, argsJson, count] = process.argv.slice(2);
let transport;
if (mode === 'ws') {
  globalThis.WebSocket = class extends WebSocket {
    constructor(url, protocols) {
      super(url, protocols, { headers: { 'x-claude-code-ide-authorization': token } });
    }
  };
  transport = new WebSocketClientTransport(new URL(`ws://127.0.0.1:${where}`));
} else {
  transport = new StreamableHTTPClientTransport(new URL(where), { requestInit: { headers: { 'x-ide-auth': token } } });
}
const client = new Client({ name: 'bench', version: '1.0' });
await client.connect(transport);
const args = JSON.parse(argsJson);
let bytes = 0;
const t0 = process.hrtime.bigint();
for (let i = 0; i < Number(count); i++) {
  const r = await client.callTool({ name: tool, arguments: args });
  if (r.isError) throw new Error(r.content[0].text);
  bytes += r.content[0].text.length;
}
const t1 = process.hrtime.bigint();
console.log(`seconds=${(Number(t1 - t0) / 1e9).toFixed(4)} bytes=${bytes}`);
await client.close();
process.exit(0);
