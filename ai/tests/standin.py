#!/usr/bin/env python3
"""A stand-in for the remote AI and account services, on a loopback port.

Speaks the AI service's own protocol (ai-prompt, ai-meta-analysis,
queue-status, queue-cancel, remaining-credits), the account service
(/api/auth.php, register, logout, checktoken) and two model-provider APIs
(/chat/completions streaming chat-completion chunks, /messages streaming
message events). What it answers is scripted by a JSON scenario: a path's
entry is one reply or a list of replies used in turn (the last one repeats).
A reply is one of
  {"status": 200, "json": {...}}       a JSON body
  {"status": 200, "raw": "text"}       a body as given
  {"drop": true}                       the connection closed without answer
  {"stall": seconds}                   nothing sent for that long, then closed
  {"redirect": "http://..."}           302 to that address
  {"big": bytes}                       a body of that many bytes
  {"nested": depth}                    a JSON array nested that deep
  {"sse": ["data: ...", ...], "gap": s}  an event stream, gap seconds apart
  {"endless": true}                    an event stream that never ends
  {"delay": seconds, ...}              any reply, given after that long
Every request is logged to the log file as one JSON line: path, headers, body.
Without a scenario entry the service behaves as a small working service.
Prints "PORT <n>" once it listens.
"""
import argparse
import json
import os
import socketserver
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LOCK = threading.Lock()
COUNTERS = {}
USERS = {"me@example.com": "secret"}


def next_reply(scenario, key):
    entry = scenario.get(key)
    if entry is None:
        return None
    if isinstance(entry, list):
        with LOCK:
            n = COUNTERS.get(key, 0)
            COUNTERS[key] = n + 1
        return entry[min(n, len(entry) - 1)] if entry else None
    return entry


def sse_openai(text, tool=None):
    """Chunks of a chat-completions stream: the text in pieces, a tool call
    split over several chunks, usage at the end."""
    chunks = []
    for i in range(0, len(text), 7):
        chunks.append({"choices": [{"index": 0, "delta": {"content": text[i:i + 7]}}]})
    if tool:
        args = json.dumps(tool["arguments"])
        chunks.append({"choices": [{"index": 0, "delta": {"tool_calls": [
            {"index": 0, "id": tool["id"], "type": "function", "function": {"name": tool["name"], "arguments": ""}}]}}]})
        for i in range(0, len(args), 5):
            chunks.append({"choices": [{"index": 0, "delta": {"tool_calls": [
                {"index": 0, "function": {"arguments": args[i:i + 5]}}]}}]})
    chunks.append({"choices": [{"index": 0, "delta": {}, "finish_reason": "tool_calls" if tool else "stop"}]})
    chunks.append({"choices": [], "usage": {"prompt_tokens": 1200, "completion_tokens": 300}})
    return ["data: " + json.dumps(c) for c in chunks] + ["data: [DONE]"]


def sse_anthropic(text, tool=None, thinking=None):
    ev = [{"type": "message_start", "message": {"id": "msg_1", "role": "assistant", "content": [],
                                                "usage": {"input_tokens": 1200, "output_tokens": 1}}}]
    index = 0
    if thinking:
        ev.append({"type": "content_block_start", "index": index, "content_block": {"type": "thinking", "thinking": ""}})
        ev.append({"type": "content_block_delta", "index": index, "delta": {"type": "thinking_delta", "thinking": thinking}})
        ev.append({"type": "content_block_delta", "index": index, "delta": {"type": "signature_delta", "signature": "sig-" + str(len(thinking))}})
        ev.append({"type": "content_block_stop", "index": index})
        index += 1
    ev.append({"type": "content_block_start", "index": index, "content_block": {"type": "text", "text": ""}})
    for i in range(0, len(text), 7):
        ev.append({"type": "content_block_delta", "index": index, "delta": {"type": "text_delta", "text": text[i:i + 7]}})
    ev.append({"type": "content_block_stop", "index": index})
    index += 1
    if tool:
        ev.append({"type": "content_block_start", "index": index,
                   "content_block": {"type": "tool_use", "id": tool["id"], "name": tool["name"], "input": {}}})
        args = json.dumps(tool["arguments"])
        for i in range(0, len(args), 5):
            ev.append({"type": "content_block_delta", "index": index, "delta": {"type": "input_json_delta", "partial_json": args[i:i + 5]}})
        ev.append({"type": "content_block_stop", "index": index})
    ev.append({"type": "message_delta", "delta": {"stop_reason": "tool_use" if tool else "end_turn"}, "usage": {"output_tokens": 300}})
    ev.append({"type": "message_stop"})
    return ["event: %s\ndata: %s" % (e["type"], json.dumps(e)) for e in ev]


def model_reply(kind, body):
    """The stand-in model: with tools offered and no tool result yet it asks
    for list_files; after a tool result it answers with the result's text."""
    messages = body.get("messages", [])
    last = messages[-1] if messages else {}
    result_text = None
    if kind == "openai" and last.get("role") == "tool":
        result_text = last.get("content")
    if kind == "anthropic" and isinstance(last.get("content"), list):
        for b in last["content"]:
            if b.get("type") == "tool_result":
                result_text = b.get("content")
    if result_text is not None:
        return "The folder holds: " + str(result_text), None
    if body.get("tools"):
        return "Let me look.", {"id": "call_1", "name": "list_files", "arguments": {"path": ".", "recursive": False}}
    return "Hello from the **stand-in** model.", None


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def send_json(self, status, obj):
        data = json.dumps(obj).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def stream(self, lines, gap=0.0, endless=False):
        self.send_response(200)
        self.send_header("Content-Type", "text/event-stream")
        self.end_headers()
        n = 0
        while True:
            for line in lines:
                self.wfile.write((line + "\n\n").encode())
                self.wfile.flush()
                if gap:
                    time.sleep(gap)
            if not endless:
                return
            n += 1
            self.wfile.write(b"data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"more \"}}]}\n\n")
            self.wfile.flush()
            time.sleep(0.01)

    def reply(self, r):
        if "drop" in r:
            self.close_connection = True
            self.connection.shutdown(2)
            return
        if "stall" in r:
            time.sleep(r["stall"])
            self.close_connection = True
            return
        if "redirect" in r:
            self.send_response(302)
            self.send_header("Location", r["redirect"])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if "big" in r:
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.end_headers()
            block = b"x" * 65536
            left = r["big"]
            try:
                while left > 0:
                    self.wfile.write(block[:min(left, len(block))])
                    left -= len(block)
            except OSError:
                pass
            return
        if "nested" in r:
            data = b"[" * r["nested"] + b"]" * r["nested"]
            self.send_response(r.get("status", 200))
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
            return
        if "sse" in r:
            self.stream(r["sse"], r.get("gap", 0.0))
            return
        if "endless" in r:
            try:
                self.stream([], endless=True)
            except OSError:
                pass
            return
        if "delay" in r:
            time.sleep(r["delay"])
        status = r.get("status", 200)
        if "raw" in r:
            data = r["raw"].encode("latin-1") if r.get("latin1") else r["raw"].encode()
            self.send_response(status)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
            return
        self.send_json(status, r.get("json", {}))

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        raw = self.rfile.read(length) if length else b""
        path = self.path
        with open(self.server.log, "a") as f:
            f.write(json.dumps({"path": path, "headers": dict(self.headers.items()),
                                "body": raw.decode("utf-8", "replace")}) + "\n")
        key = path.rsplit("/", 1)[-1]
        if key.endswith(".php"):
            key = key[:-4]
        r = next_reply(self.server.scenario, key)
        if r is not None:
            self.reply(r)
            return
        try:
            body = json.loads(raw or b"{}")
        except ValueError:
            self.send_json(400, {"error": "not json"})
            return
        if key == "auth":
            user, pw = body.get("user"), body.get("pass")
            if USERS.get(user) == pw:
                self.send_json(200, {"response": "Validated", "token": "tok-" + user})
            else:
                self.send_json(200, {"response": "No account"})
        elif key == "register":
            USERS[body.get("user")] = body.get("pass")
            self.send_json(200, {"response": "Registered"})
        elif key == "logout":
            self.send_json(200, {"response": "OK"})
        elif key == "checktoken":
            ok = str(body.get("token", "")).startswith("tok-")
            self.send_json(200, {"response": "OK" if ok else "Not authenticated"})
        elif key == "remaining-credits":
            self.send_json(200, {"remaining": 4321})
        elif key == "ai-prompt":
            self.send_json(200, {"queue_id": "q-1"})
        elif key == "queue-status":
            self.send_json(200, {"status": "completed", "response": "<p>Done</p>", "history": [],
                                 "remaining_credits": 100})
        elif key == "queue-cancel":
            self.send_json(200, {"ok": True})
        elif key == "ai-meta-analysis":
            self.send_json(200, {"analysis": "Question nature: codebase_specific\n"})
        elif key == "completions":
            text, tool = model_reply("openai", body)
            self.stream(sse_openai(text, tool))
        elif key == "messages":
            text, tool = model_reply("anthropic", body)
            self.stream(sse_anthropic(text, tool, thinking="Thinking it over." if not tool else None))
        else:
            self.send_json(404, {"error": "no such method"})


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--scenario", default="")
    ap.add_argument("--log", required=True)
    ap.add_argument("--exit-with-stdin", action="store_true",
                    help="end when standard input closes (the test that started it is gone)")
    args = ap.parse_args()
    scenario = {}
    if args.scenario:
        with open(args.scenario) as f:
            scenario = json.load(f)
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.scenario = scenario
    server.log = args.log
    open(args.log, "w").close()
    print("PORT %d" % server.server_address[1], flush=True)
    if args.exit_with_stdin:
        def watch():
            sys.stdin.buffer.read()
            os._exit(0)
        threading.Thread(target=watch, daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
