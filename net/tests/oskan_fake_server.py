#!/usr/bin/python3
"""A stand-in for the EDI server's web service, for the server client tests.

Usage: oskan_fake_server.py ROOT LOG [CERT KEY]

Serves the files below ROOT at /rovq/getdata/PATH and /rovq/dictionary/PATH over HTTP/1.1 with
keep-alive (HTTPS with CERT and KEY) on 127.0.0.1, a free port that it prints as its first line.
Files of some names answer otherwise: "once401*" 401 to the first request and the file after,
"always401*" 401, "empty*" 200 with Content-Length 0, "teapot*" 418, "trickle*" 200 with a
Content-Length of 1,000 and then 3 bytes a second, "endless*" 200 without a length and a body
that never ends; a missing file 404.
Each request appends "SERVICE<TAB>PATH<TAB>AUTHORIZATION<TAB>CLIENT-PORT" to LOG. It ends when
its standard input closes, and by itself after 120 s.
"""
import http.server
import os
import ssl
import sys
import threading

root, log = sys.argv[1], sys.argv[2]
seen = set()
lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body=b""):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        parts = self.path.split("/", 3)
        service = parts[2] if len(parts) > 2 else ""
        rel = parts[3] if len(parts) > 3 else ""
        with lock, open(log, "a") as out:
            out.write("%s\t%s\t%s\t%d\n" % (service, rel, self.headers.get("Authorization", ""),
                                            self.client_address[1]))
        name = os.path.basename(rel)
        if service not in ("getdata", "dictionary") or ".." in rel.split("/"):
            return self.answer(404)
        if name.startswith("always401"):
            return self.answer(401)
        if name.startswith("once401"):
            with lock:
                first = rel not in seen
                seen.add(rel)
            if first:
                return self.answer(401)
        if name.startswith("empty"):
            return self.answer(200)
        if name.startswith("teapot"):
            return self.answer(418)
        if name.startswith("endless"):
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            piece = b"z" * 65536
            try:
                while True:
                    self.wfile.write(piece)
            except OSError:
                pass
            self.close_connection = True
            return
        if name.startswith("trickle"):
            import time
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            try:
                for _ in range(334):
                    self.wfile.write(b"abc")
                    self.wfile.flush()
                    time.sleep(1)
            except OSError:
                pass
            return
        path = os.path.join(root, rel)
        if not os.path.isfile(path):
            return self.answer(404)
        with open(path, "rb") as f:
            self.answer(200, f.read())


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
if len(sys.argv) > 4:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[3], sys.argv[4])
    server.socket = context.wrap_socket(server.socket, server_side=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
print(server.server_address[1], flush=True)
threading.Timer(120, lambda: os._exit(0)).start()
sys.stdin.read()
os._exit(0)
