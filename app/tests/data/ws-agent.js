// A WebSocket MCP client standing in for a coding agent in the tests: it
// connects to the IDE's agent server (port and token as arguments), sends
// every line read from stdin as one text message ("close" closes the
// connection), and prints every message it receives as one line.
// Usage: node ws-agent.js PORT TOKEN
'use strict';
const path = require('path');
const readline = require('readline');
const WebSocket = require(path.join(__dirname, '../../../node_modules/ws'));

const [port, token] = process.argv.slice(2);
const ws = new WebSocket('ws://127.0.0.1:' + port, 'mcp', {
  headers: { 'x-claude-code-ide-authorization': token },
});
ws.on('open', () => {
  console.log('OPEN');
  readline.createInterface({ input: process.stdin }).on('line', (line) => {
    if (line === 'close') ws.close();
    else if (line.length) ws.send(line);
  });
});
ws.on('message', (data) => console.log(String(data)));
ws.on('close', () => { console.log('CLOSED'); process.exit(0); });
ws.on('error', (e) => { console.log('ERROR ' + e.message); process.exit(1); });
