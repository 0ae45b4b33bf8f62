// The stand-in coding agents of the end-to-end tests ("claude" and "codex"
// beside this file, put first on a temporary PATH). Each records its argv,
// environment and folder, connects to the editor's agent servers as the real
// agent would, with the MCP SDK's own clients, makes the tool calls the test
// asks for, and then stays running like an agent waiting for its user.
//
//   claude: the WebSocket server named by CLAUDE_CODE_SSE_PORT, with the token
//           of its lock file in $CLAUDE_CONFIG_DIR/ide; the HTTP server of the
//           --mcp-config file with that file's headers; the hooks of the
//           --settings file.
//   codex:  the server of the "-c mcp_servers.NAME={...}" override (TOML),
//           with the header whose value is named by env_http_headers.
//
// Environment set by the test:
//   VELLUMO_STANDIN_RECORDS  folder for "<agent>-<pid>.json";
//   VELLUMO_STANDIN_CALLS    JSON file: [{"tool", "args", "via", "postHook"}];
//                            "via" is "ide" (default) or "config" (claude's
//                            --mcp-config server); "postHook" runs the
//                            PostToolUse hook of the settings file after the
//                            call, as the agent does after a file edit.
// The record: {agent, argv, env, cwd, servers: {via: [tool names]},
// results: [tool results], hooks: [hook output], error}.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import WebSocket from 'ws';
import { parse as parseToml } from 'smol-toml';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { WebSocketClientTransport } from '@modelcontextprotocol/sdk/client/websocket.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';

function option(argv, name) {
  const i = argv.indexOf(name);
  return i >= 0 && i + 1 < argv.length ? argv[i + 1] : '';
}

async function connect(transport) {
  const client = new Client({ name: 'vellumo-standin-agent', version: '1.0' });
  await client.connect(transport);
  const tools = (await client.listTools()).tools.map((t) => t.name);
  return { client, tools };
}

function httpTransport(url, headers) {
  return new StreamableHTTPClientTransport(new URL(url), { requestInit: { headers } });
}

// Claude Code: the IDE's WebSocket server through its lock file.
async function claudeIde() {
  const port = process.env.CLAUDE_CODE_SSE_PORT;
  if (!port) throw new Error('CLAUDE_CODE_SSE_PORT is not set');
  const config = process.env.CLAUDE_CONFIG_DIR || path.join(os.homedir(), '.claude');
  const lock = JSON.parse(fs.readFileSync(path.join(config, 'ide', `${port}.lock`), 'utf8'));
  globalThis.WebSocket = class extends WebSocket {
    constructor(url, protocols) {
      super(url, protocols, { headers: { 'x-claude-code-ide-authorization': lock.authToken } });
    }
  };
  return connect(new WebSocketClientTransport(new URL(`ws://127.0.0.1:${port}`)));
}

// Claude Code: every HTTP server of the --mcp-config file.
async function claudeConfig(file) {
  const servers = JSON.parse(fs.readFileSync(file, 'utf8')).mcpServers;
  const [name] = Object.keys(servers);
  const s = servers[name];
  if (s.type !== 'http') throw new Error(`server ${name} is not of type http`);
  return connect(httpTransport(s.url, s.headers ?? {}));
}

// Codex: the server of the -c override, its header from the environment.
async function codexServer(argv) {
  const at = argv.indexOf('-c');
  if (at < 0) throw new Error('no -c override');
  const servers = parseToml(argv[at + 1]).mcp_servers;
  const [name] = Object.keys(servers);
  const s = servers[name];
  const headers = {};
  for (const [header, variable] of Object.entries(s.env_http_headers ?? {})) {
    if (!(variable in process.env)) throw new Error(`variable ${variable} is not set`);
    headers[header] = process.env[variable];
  }
  return connect(httpTransport(s.url, headers));
}

// The hook command of the settings file, run as the agent runs it: through
// the shell, the event as JSON on its standard input.
function runHook(settingsFile, event, input) {
  const settings = JSON.parse(fs.readFileSync(settingsFile, 'utf8'));
  const command = settings.hooks[event][0].hooks[0].command;
  return execFileSync('/bin/sh', ['-c', command], { input: JSON.stringify(input), encoding: 'utf8' });
}

export async function runAgent(agent) {
  const argv = process.argv.slice(2);
  const record = { agent, argv, env: { ...process.env }, cwd: process.cwd(), servers: {}, results: [], hooks: [] };
  const out = path.join(process.env.VELLUMO_STANDIN_RECORDS, `${agent}-${process.pid}.json`);
  const save = () => {
    fs.writeFileSync(`${out}.tmp`, JSON.stringify(record));
    fs.renameSync(`${out}.tmp`, out);
  };
  console.log(`${agent} standing in`);
  try {
    const clients = {};
    if (agent === 'claude') {
      clients.ide = await claudeIde();
      const config = option(argv, '--mcp-config');
      if (config) clients.config = await claudeConfig(config);
    } else {
      clients.ide = await codexServer(argv);
    }
    for (const [via, c] of Object.entries(clients)) record.servers[via] = c.tools;
    const callsFile = process.env.VELLUMO_STANDIN_CALLS;
    const calls = callsFile ? JSON.parse(fs.readFileSync(callsFile, 'utf8')) : [];
    for (const call of calls) {
      const c = clients[call.via ?? 'ide'];
      record.results.push(await c.client.callTool({ name: call.tool, arguments: call.args ?? {} }, undefined,
                                                   { timeout: 600000 }));
      if (call.postHook)
        record.hooks.push(runHook(option(argv, '--settings'), 'PostToolUse',
                                  { hook_event_name: 'PostToolUse', tool_name: 'Edit', tool_input: call.args }));
      save();
    }
  } catch (e) {
    record.error = String(e?.stack ?? e);
  }
  save();
  setInterval(() => {}, 1000);
}
