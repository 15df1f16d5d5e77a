#!/usr/bin/env python3
"""The report endpoint of the report tests: a real HTTP server on 127.0.0.1
that records every request line, also as a proxy (absolute addresses).

Paths decide the answer: ".../never/..." is never answered, ".../slow/..."
after 20 s, "/decrypt.txt?<text>" answers the referral text decrypted with the
test's private key; anything else gets a short page at once.
"""
import base64
import http.server
import subprocess
import sys
import threading
import time
import urllib.parse

log_path, port_path, key_path = sys.argv[1:4]
lock = threading.Lock()


def decrypt(text):
    cipher = base64.b64decode(urllib.parse.unquote(text))
    size = int(subprocess.run(["openssl", "rsa", "-in", key_path, "-noout", "-text"],
                              capture_output=True, text=True, check=True)
               .stdout.split("(")[1].split(" bit")[0]) // 8
    plain = b""
    for at in range(0, len(cipher), size):
        plain += subprocess.run(["openssl", "pkeyutl", "-decrypt", "-inkey", key_path,
                                 "-pkeyopt", "rsa_padding_mode:pkcs1"],
                                input=cipher[at:at + size], capture_output=True,
                                check=True).stdout
    return plain


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def do_GET(self):
        with lock, open(log_path, "a", encoding="utf-8") as log:
            log.write(self.requestline + "\n")
        if "/never/" in self.path:
            time.sleep(600)
            return
        if "/slow/" in self.path:
            time.sleep(20)
        body = b"ok"
        if "/decrypt.txt?" in self.path:
            try:
                body = decrypt(self.path.split("/decrypt.txt?", 1)[1])
            except Exception as error:  # the test sees the failure as the answer
                body = ("decrypt failed: %s" % error).encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
with open(port_path + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
import os
os.replace(port_path + ".tmp", port_path)
server.serve_forever()
