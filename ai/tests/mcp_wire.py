#!/usr/bin/python3
# Raw WebSocket frames against the editor's agent server, written with the
# frame codec of python3-websockets; prints one JSON object of findings.
#   mcp_wire.py <port> <token>
import base64
import json
import os
import socket
import struct
import sys

from websockets.frames import Frame, Opcode

PORT = int(sys.argv[1])
TOKEN = sys.argv[2]


def connect(token=TOKEN, protocol="mcp, other"):
    s = socket.create_connection(("127.0.0.1", PORT), timeout=10)
    key = base64.b64encode(os.urandom(16)).decode()
    req = (f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{PORT}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n"
           f"Sec-WebSocket-Protocol: {protocol}\r\nx-claude-code-ide-authorization: {token}\r\n\r\n")
    s.sendall(req.encode())
    head = b""
    while b"\r\n\r\n" not in head:
        chunk = s.recv(1)
        if not chunk:
            break
        head += chunk
    return s, head.decode()


def send(s, opcode, data, fin=True):
    s.sendall(Frame(opcode, data, fin).serialize(mask=True, extensions=[]))


def read_exact(s, n):
    b = b""
    while len(b) < n:
        c = s.recv(n - len(b))
        if not c:
            raise EOFError
        b += c
    return b


def read_frame(s):
    """(opcode, payload, header length) of the next frame."""
    h = read_exact(s, 2)
    n = h[1] & 0x7F
    hl = 2
    if n == 126:
        n = struct.unpack(">H", read_exact(s, 2))[0]
        hl = 4
    elif n == 127:
        n = struct.unpack(">Q", read_exact(s, 8))[0]
        hl = 10
    return h[0] & 0x0F, read_exact(s, n), hl


def closed(s):
    try:
        s.settimeout(5)
        while True:
            if not s.recv(65536):
                return True
    except (ConnectionResetError, BrokenPipeError):
        return True
    except socket.timeout:
        return False


def rpc(obj):
    return json.dumps(obj, separators=(",", ":")).encode()


out = {}
s, head = connect(token=TOKEN.lower())
out["handshake"] = head.split("\r\n")[0]
out["protocol"] = [l for l in head.split("\r\n") if l.lower().startswith("sec-websocket-protocol")]

# Three fragments make one message.
msg = rpc({"jsonrpc": "2.0", "id": 1, "method": "ping"})
send(s, Opcode.TEXT, msg[:10], fin=False)
send(s, Opcode.CONT, msg[10:20], fin=False)
send(s, Opcode.CONT, msg[20:], fin=True)
out["fragments"] = json.loads(read_frame(s)[1])
# A binary message is dropped: the next answer is that of the text after it.
send(s, Opcode.BINARY, rpc({"jsonrpc": "2.0", "id": 2, "method": "ping"}))
send(s, Opcode.TEXT, rpc({"jsonrpc": "2.0", "id": 3, "method": "ping"}))
out["after_binary"] = json.loads(read_frame(s)[1])["id"]
# Ping and pong.
send(s, Opcode.PING, b"ab")
op, data, _ = read_frame(s)
out["pong"] = [op, data.decode()]
# Reply sizes: {"jsonrpc":"2.0","id":"<n>","result":{}} is 37 + n bytes.
out["headers"] = {}
for size in (125, 126, 65536):
    send(s, Opcode.TEXT, rpc({"jsonrpc": "2.0", "id": "x" * (size - 37), "method": "ping"}))
    op, data, hl = read_frame(s)
    out["headers"][str(len(data))] = hl
# A ping of 126 bytes is a protocol error.
s.sendall(bytes([0x89, 0xFE, 0, 126]) + b"\0" * 4 + b"p" * 126)
op, data, _ = read_frame(s)
out["long_ping"] = [op, struct.unpack(">H", data[:2])[0], closed(s)]

# Frames announcing too much close the connection.
for name, header in (("over_limit", bytes([0x81, 0x7F]) + struct.pack(">Q", 104857601)),
                     ("top_bit", bytes([0x81, 0x7F]) + struct.pack(">Q", 1 << 63))):
    s, _ = connect()
    s.sendall(header)
    out[name] = closed(s)

# Two agents both use id 3; the cancellation of one leaves the other.
a, _ = connect()
b, _ = connect()
send(a, Opcode.TEXT, rpc({"jsonrpc": "2.0", "method": "notifications/cancelled", "params": {"requestId": 3}}))
send(a, Opcode.TEXT, rpc({"jsonrpc": "2.0", "id": 3, "method": "tools/call",
                           "params": {"name": "getWorkspaceFolders", "arguments": {}}}))
send(a, Opcode.TEXT, rpc({"jsonrpc": "2.0", "id": 4, "method": "ping"}))
out["cancelled_next"] = json.loads(read_frame(a)[1])["id"]
send(b, Opcode.TEXT, rpc({"jsonrpc": "2.0", "id": 3, "method": "tools/call",
                           "params": {"name": "getWorkspaceFolders", "arguments": {}}}))
reply = json.loads(read_frame(b)[1])
out["other_answered"] = [reply["id"], "result" in reply]

# The close handshake.
send(a, Opcode.CLOSE, b"")
op, data, _ = read_frame(a)
out["close"] = [op, len(data)]
print(json.dumps(out))
