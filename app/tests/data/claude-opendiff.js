// A stand-in "claude" for the tests: started by the program's launcher, it
// finds the IDE's agent server as Claude Code does (CLAUDE_CODE_SSE_PORT and
// the lock file "ide/<port>.lock" in the configuration folder), connects
// with the lock file's token and proposes one file change with openDiff:
// the file VELLUMO_STANDIN_FILE with the text VELLUMO_STANDIN_TEXT. The
// answer is written to VELLUMO_STANDIN_ANSWER; then it waits.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const WebSocket = require(path.join(__dirname, '../../../node_modules/ws'));

const port = process.env.CLAUDE_CODE_SSE_PORT;
const config = process.env.CLAUDE_CONFIG_DIR || path.join(os.homedir(), '.claude');
const lock = JSON.parse(fs.readFileSync(path.join(config, 'ide', port + '.lock'), 'utf8'));
const ws = new WebSocket('ws://127.0.0.1:' + port, 'mcp', {
  headers: { 'x-claude-code-ide-authorization': lock.authToken },
});
ws.on('open', () => {
  ws.send(JSON.stringify({ jsonrpc: '2.0', id: 1, method: 'initialize', params: { protocolVersion: '2025-06-18' } }));
  ws.send(JSON.stringify({
    jsonrpc: '2.0', id: 2, method: 'tools/call',
    params: { name: 'openDiff', arguments: {
      old_file_path: process.env.VELLUMO_STANDIN_FILE, new_file_path: process.env.VELLUMO_STANDIN_FILE,
      new_file_contents: process.env.VELLUMO_STANDIN_TEXT, tab_name: 'standin' } },
  }));
});
ws.on('message', (data) => {
  const m = JSON.parse(String(data));
  if (m.id === 2) fs.writeFileSync(process.env.VELLUMO_STANDIN_ANSWER, JSON.stringify(m));
});
setInterval(() => {}, 1000);
