#!/usr/bin/python3
"""A local HTTPS stand-in for the business-validation service, for the client's tests.

Usage: validation_fake.py OUTDIR. Makes a certificate for 127.0.0.1 in OUTDIR/cert.pem (trust
that file), serves HTTPS on 127.0.0.1 at a free port, prints the port on the first line of
standard output, and serves until standard input closes (or 120 s pass).

Each POST is stored as OUTDIR/<n>.body (the request body) and OUTDIR/<n>.auth (the
Authorization header). The request's path picks the answer:
  /ok        200, code 0 with partner and inline content holding two errors
  /fault     200, code -1 with two fault details
  /norules   200, code 2
  /nocode    200, a SOAP reply without a code
  /empty     200 without a body
  /s204      204
  /s401      401
  /s500      500
  /badxml    200, a reply that is not XML
  /huge      200, a reply of 5 MB
"""
import http.server
import os
import ssl
import subprocess
import sys
import threading

SOAP = ('<?xml version="1.0" encoding="UTF-8"?>\n'
        '<soap:Envelope xmlns:soap="http://www.w3.org/2001/12/soap-envelope">'
        '<soap:Body><q:document xmlns:q="urn:ostrel">%s</q:document></soap:Body></soap:Envelope>')
RESULT = ('<ValidateEDIResult><ErrorList>'
          '<Error index="1"><ErrorText>PO1 unit price is above the agreed price</ErrorText>'
          '<DisplayHelpData><SegmentIndex>3</SegmentIndex></DisplayHelpData></Error>'
          '<Error index="2"><ErrorText>Ship-to &lt;N1&gt; is missing</ErrorText>'
          '<DisplayHelpData><SegmentIndex>1</SegmentIndex></DisplayHelpData></Error>'
          '</ErrorList></ValidateEDIResult>')
ANSWERS = {
    "/ok": (200, SOAP % ('<q:code>0</q:code><q:data><q:partner>ACME Stores</q:partner>'
                         '<q:type>Inline</q:type><q:content><![CDATA[' + RESULT + ']]></q:content></q:data>')),
    "/fault": (200, SOAP % ('<q:code>-1</q:code><q:fault><q:detail><q:error>ISA06 is not a known sender</q:error>'
                            '<q:error>No agreement for 850</q:error></q:detail></q:fault>')),
    "/norules": (200, SOAP % '<q:code>2</q:code>'),
    "/nocode": (200, SOAP % '<q:data/>'),
    "/empty": (200, ""),
    "/s204": (204, ""),
    "/s401": (401, "denied"),
    "/s500": (500, "oops"),
    "/badxml": (200, "<soap:Envelope><soap:Body><unclosed"),
    "/huge": (200, "x" * (5 << 20)),
}


class Handler(http.server.BaseHTTPRequestHandler):
    count = 0
    lock = threading.Lock()

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with Handler.lock:
            Handler.count += 1
            n = Handler.count
        with open(os.path.join(OUTDIR, "%d.body" % n), "wb") as f:
            f.write(body)
        with open(os.path.join(OUTDIR, "%d.auth" % n), "w") as f:
            f.write(self.headers.get("Authorization", ""))
        status, text = ANSWERS.get(self.path.split("?")[0], (404, "no such path"))
        data = text.encode("utf-8")
        self.send_response(status)
        if status != 204:
            self.send_header("Content-Type", "text/xml")
            self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if status != 204:
            self.wfile.write(data)

    def log_message(self, *args):
        pass


OUTDIR = sys.argv[1]
cert, key = os.path.join(OUTDIR, "cert.pem"), os.path.join(OUTDIR, "key.pem")
subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert],
               check=True, capture_output=True)
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
print(server.server_address[1], flush=True)
stopper = threading.Timer(120, lambda: os._exit(0))
stopper.daemon = True
stopper.start()
sys.stdin.read()
os._exit(0)
