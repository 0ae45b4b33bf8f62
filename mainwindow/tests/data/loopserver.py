#!/usr/bin/env python3
"""A loopback web server for the download tests.

Serves the files of a folder (argv[1]) plus a few fixed paths:
  /redirect        302 to /x.css
  /tofile          302 to file:///etc/hostname
  /loop            302 to itself
  /silent          accepts the request and never answers
  /status/NNN      answers status NNN with a short body
Prints the port it listens on as its first line of output.
"""
import http.server
import os
import socketserver
import sys
import time

ROOT = sys.argv[1]


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *a, **k):
        super().__init__(*a, directory=ROOT, **k)

    def log_message(self, *a):
        pass

    def redirect(self, target):
        self.send_response(302)
        self.send_header("Location", target)
        self.send_header("Content-Length", "5")
        self.end_headers()
        self.wfile.write(b"moved")

    def do_GET(self):
        with open(os.path.join(ROOT, "requests.log"), "a") as log:
            log.write("%s %s\n" % (self.path, self.headers.get("User-Agent", "")))
        if self.path == "/redirect":
            return self.redirect("/x.css")
        if self.path == "/tofile":
            return self.redirect("file:///etc/hostname")
        if self.path == "/loop":
            return self.redirect("/loop")
        if self.path == "/silent":
            time.sleep(30)
            return
        if self.path.startswith("/status/"):
            code = int(self.path[8:11])
            body = b"status body"
            self.send_response(code)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        return super().do_GET()


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


srv = Server(("127.0.0.1", 0), Handler)
print(srv.server_address[1], flush=True)
srv.serve_forever()
