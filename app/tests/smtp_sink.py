#!/usr/bin/python3
"""A local SMTP server for the send tests: aiosmtpd on 127.0.0.1 that requires a login
(PLAIN or LOGIN, without TLS) and stores each message it accepts, taken apart by Python's own
email parser, in OUTDIR/<n>/:

  envelope      the MAIL FROM address and the RCPT TO addresses, one a line
  auth          the mechanism and the login name
  raw.eml       the message as received (after the dot transparency is undone)
  type          the message's content type
  partN.type    the content type of part N (1, 2, ...), or of the message itself when single
  partN.data    that part's payload, transfer encoding undone
  partN.charset that part's charset parameter (empty when none)
  headers       the message's header fields, one "Name: value" a line, encoded words decoded
                (UTF-8), and "boundary: ..." when it is multipart
  defects       what Python's parser found wrong with the message or a part, one a line
  date          the Date header as the parser reads it (ISO form), or "unreadable"

Usage: smtp_sink.py OUTDIR USER PASSWORD [--tls]. With --tls the server requires STARTTLS,
with a certificate for 127.0.0.1 it makes in OUTDIR/cert.pem (trust that file). Prints the port on the first line of standard
output, then serves until standard input closes (or 120 s pass)."""
import os
import socket
import ssl
import subprocess
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword
import email
import email.header
import email.utils


class HeldPortController(Controller):
    """Serves on a socket already bound and listening, so no other program can take the port
    between its choice and the server's start (a port chosen, freed and bound again could be).
    The check that the server is up waits longer than aiosmtpd's second: a busy machine may
    need it."""

    def __init__(self, listener, handler, **kwargs):
        self.listener = listener
        super().__init__(handler, port=listener.getsockname()[1], ready_timeout=30, **kwargs)

    def _create_server(self):
        return self.loop.create_server(self._factory_invoker, sock=self.listener, ssl=self.ssl_context)

    def _trigger_server(self):
        with socket.create_connection((self.hostname, self.port), 30) as s:
            s.recv(1024)  # the greeting: the server is made


class Store:
    def __init__(self, outdir):
        self.outdir = outdir
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        folder = os.path.join(self.outdir, str(self.count))
        os.makedirs(folder)

        def put(name, data):
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data if isinstance(data, bytes) else data.encode("latin-1"))

        put("envelope", "\n".join([envelope.mail_from] + envelope.rcpt_tos) + "\n")
        login = session.auth_data.login.decode("latin-1") if session.auth_data else ""
        put("auth", "%s %s\n" % (getattr(session, "tarn_mechanism", ""), login))
        put("raw.eml", envelope.original_content)
        message = email.message_from_bytes(envelope.original_content)
        put("type", message.get_content_type())
        parts = message.get_payload() if message.is_multipart() else [message]
        for n, part in enumerate(parts, 1):
            put("part%d.type" % n, part.get_content_type())
            put("part%d.data" % n, part.get_payload(decode=True) or b"")
            put("part%d.charset" % n, part.get_param("charset") or "")
        headers = ["%s: %s" % (name, str(email.header.make_header(email.header.decode_header(value))))
                   for name, value in message.items()]
        if message.is_multipart():
            headers.append("boundary: %s" % message.get_boundary())
        put("headers", ("\n".join(headers) + "\n").encode("utf-8"))
        defects = [type(d).__name__ for d in message.defects]
        for part in parts if message.is_multipart() else []:
            defects += [type(d).__name__ for d in part.defects]
        put("defects", "".join(d + "\n" for d in defects))
        try:
            put("date", email.utils.parsedate_to_datetime(message["Date"]).isoformat())
        except (TypeError, ValueError):
            put("date", "unreadable")
        return "250 2.0.0 Ok: stored"


def tls_context(outdir):
    cert, key = os.path.join(outdir, "cert.pem"), os.path.join(outdir, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                    "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)
    return context


def main():
    outdir, user, password = sys.argv[1], sys.argv[2].encode(), sys.argv[3].encode()
    tls = tls_context(outdir) if "--tls" in sys.argv[4:] else None

    def authenticator(server, session, envelope, mechanism, auth_data):
        session.tarn_mechanism = mechanism
        ok = isinstance(auth_data, LoginPassword) and auth_data.login == user and auth_data.password == password
        return AuthResult(success=ok, handled=False, auth_data=auth_data)

    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    controller = HeldPortController(listener, Store(outdir), hostname="127.0.0.1", authenticator=authenticator,
                                    auth_required=True, auth_require_tls=tls is not None,
                                    tls_context=tls, require_starttls=tls is not None)
    controller.start()
    print(controller.port, flush=True)
    done = threading.Event()
    threading.Thread(target=lambda: (sys.stdin.read(), done.set()), daemon=True).start()
    done.wait(120)
    controller.stop()


if __name__ == "__main__":
    main()
