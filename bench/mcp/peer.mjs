// The peer of the agent-server benchmarks: the MCP SDK's McpServer in node,
// over `ws` (the small transport below) or over the SDK's Streamable HTTP
// transport (stateless, JSON responses), serving the same tool answers.
//   node peer.mjs ws DOCS-FOLDER     (getOpenEditors over the folder's files)
//   node peer.mjs http FILE          (readDocument of FILE)
// Prints "READY PORT TOKEN" and serves until killed.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import crypto from 'node:crypto';
import { WebSocketServer } from 'ws';
import { McpServer } from '@modelcontextprotocol/sdk/server/mcp.js';
import { StreamableHTTPServerTransport } from '@modelcontextprotocol/sdk/server/streamableHttp.js';
import { z } from 'zod';

const [mode, target] = process.argv.slice(2);
const token = crypto.randomUUID().toUpperCase();

function makeServer() {
  const server = new McpServer({ name: 'peer', version: '1.0' });
  server.tool('getOpenEditors', 'Get the list of files currently open in the IDE.', async () => {
    const files = fs.readdirSync(target).sort();
    const tabs = files.map((f, i) => ({
      uri: 'file://' + path.join(target, f).split('/').map(encodeURIComponent).join('/'),
      isActive: i === files.length - 1, label: f, languageId: 'javascript', isDirty: false }));
    return { content: [{ type: 'text', text: JSON.stringify({ tabs }) }] };
  });
  server.tool('readDocument', 'Read the full live editor buffer.', { filePath: z.string() }, async ({ filePath }) => {
    const text = fs.readFileSync(target, 'utf8');
    return { content: [{ type: 'text', text: JSON.stringify({ filePath: target, text, dirty: false }) }] };
  });
  return server;
}

// A server transport over one `ws` connection.
class WsServerTransport {
  constructor(socket) { this.socket = socket; }
  async start() {
    this.socket.on('message', (data) => this.onmessage?.(JSON.parse(data.toString())));
    this.socket.on('close', () => this.onclose?.());
  }
  async send(message) { this.socket.send(JSON.stringify(message)); }
  async close() { this.socket.close(); }
}

if (mode === 'ws') {
  const wss = new WebSocketServer({
    host: '127.0.0.1', port: 0,
    handleProtocols: (protocols) => (protocols.has('mcp') ? 'mcp' : false),
    verifyClient: (info) => String(info.req.headers['x-claude-code-ide-authorization'] || '').toUpperCase() === token,
  });
  wss.on('connection', (socket) => { makeServer().connect(new WsServerTransport(socket)); });
  wss.on('listening', () => console.log(`READY ${wss.address().port} ${token}`));
} else {
  const srv = http.createServer(async (req, res) => {
    if (String(req.headers['x-ide-auth'] || '').toUpperCase() !== token) { res.writeHead(401).end(); return; }
    const chunks = [];
    for await (const c of req) chunks.push(c);
    const body = chunks.length ? JSON.parse(Buffer.concat(chunks).toString()) : undefined;
    const server = makeServer();
    const transport = new StreamableHTTPServerTransport({ sessionIdGenerator: undefined, enableJsonResponse: true });
    res.on('close', () => { transport.close(); server.close(); });
    await server.connect(transport);
    await transport.handleRequest(req, res, body);
  });
  srv.listen(0, '127.0.0.1', () => console.log(`READY ${srv.address().port} ${token}`));
}
