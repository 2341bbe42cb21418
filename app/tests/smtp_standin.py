#!/usr/bin/python3
"""A misbehaving SMTP server for the failure tests of the send job, on 127.0.0.1. It serves
connections one after another, each the same way, as MODE says:

  refuse      greets with 554 and closes
  silent      accepts the connection and never says a word
  plain       a willing server that offers neither STARTTLS nor a login
  sender      refuses MAIL FROM with 550
  data        refuses DATA with 554
  login       offers AUTH PLAIN LOGIN (no STARTTLS) and refuses every login with 535

Every command line it receives is appended to OUTDIR/commands (one a line), so a test can
check what was sent after a refusal. Usage: smtp_standin.py MODE OUTDIR. Prints the port on
the first line of standard output, then serves until standard input closes (or 120 s pass)."""
import os
import socket
import sys
import threading


def serve(conn, mode, log):
    def say(text):
        conn.sendall(text.encode())

    if mode == "silent":
        threading.Event().wait(120)
        return
    if mode == "refuse":
        say("554 5.3.2 no service here\r\n")
        return
    say("220 stand-in ready\r\n")
    pending = b""
    in_data = False
    while True:
        chunk = conn.recv(65536)
        if not chunk:
            return
        pending += chunk
        while b"\r\n" in pending:
            line, pending = pending.split(b"\r\n", 1)
            text = line.decode("latin-1")
            with open(log, "a") as f:
                f.write(text + "\n")
            if in_data:
                if text == ".":
                    in_data = False
                    say("250 2.0.0 queued\r\n")
                continue
            verb = text.split(" ", 1)[0].upper()
            if verb == "EHLO":
                say("250-stand-in\r\n250-AUTH PLAIN LOGIN\r\n250 8BITMIME\r\n" if mode == "login"
                    else "250-stand-in\r\n250 8BITMIME\r\n")
            elif verb == "AUTH":
                say("535 5.7.8 authentication failed\r\n")
            elif verb == "MAIL":
                say("550 5.7.1 sender refused\r\n" if mode == "sender" else "250 2.1.0 ok\r\n")
            elif verb == "RCPT":
                say("250 2.1.5 ok\r\n")
            elif verb == "DATA":
                if mode == "data":
                    say("554 5.7.1 no data today\r\n")
                else:
                    in_data = True
                    say("354 go ahead\r\n")
            elif verb == "QUIT":
                say("221 bye\r\n")
                return
            else:
                say("502 5.5.2 unknown command\r\n")


def main():
    mode, outdir = sys.argv[1], sys.argv[2]
    log = os.path.join(outdir, "commands")
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print(listener.getsockname()[1], flush=True)

    def accept():
        while True:
            conn, _ = listener.accept()
            threading.Thread(target=lambda c=conn: (serve(c, mode, log), c.close()), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    # Ends when the test closes standard input, or after 120 s at the latest.
    reader = threading.Thread(target=sys.stdin.read, daemon=True)
    reader.start()
    reader.join(120)


if __name__ == "__main__":
    main()
