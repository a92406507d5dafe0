#!/usr/bin/env python3
"""The web servers the download tests talk to, on 127.0.0.1, for the native
tests and the Windows tests under Wine alike.

    web_test_server.py -- COMMAND [ARG...]

makes a test certificate authority (and a second one nobody trusts), starts
one plain HTTP server and four HTTPS servers (a good certificate, an expired
one, one for another name, one from the untrusted authority), runs COMMAND
with their ports and files in its environment, and ends with its exit code:

    ORBISCAPE_WEB_HTTP, ORBISCAPE_WEB_HTTPS, ORBISCAPE_WEB_EXPIRED,
    ORBISCAPE_WEB_WRONG_NAME, ORBISCAPE_WEB_UNTRUSTED   the ports
    ORBISCAPE_WEB_CA      the test authority (PEM), for libcurl's CA option
    ORBISCAPE_WEB_CA_DER  the same (DER), for a Windows certificate store
    ORBISCAPE_WEB_FILES   a folder whose files /files/NAME serves; it starts
                          with equirect.jpg, equirect.png and equirect.gif, a
                          512 x 256 longitude/latitude cloud picture (black sky,
                          a white disc centred at 90 W 45 N, radius 20 degrees,
                          and a white band 30 E..120 E, 15 S..30 S), and a
                          portrait.png of the wrong shape

Every server answers the same paths:
    /files/NAME            the file, with an ETag and a Last-Modified; 304 when
                           If-None-Match (or, without it, If-Modified-Since) matches
    /dated/NAME            the same with a Last-Modified only
    /status/CODE           that status with a short page
    /portal                200 with an HTML page, as a captive portal sends
    /cut/NAME              200 without a length, half the file, then a close
    /short/NAME            200 with the file's length, half the file, then a close
    /stall                 a head promising 1000 bytes, then silence
    /silent                no answer at all
    /drip                  a head, then one byte a second
    /huge                  a head declaring 1 GB
    /endless               200 without a length and bytes until the client goes
    /redirect/CODE/N/SCHEME/HOST/REST   N more redirects with CODE on this server,
                           then to SCHEME://HOST:PORT/REST (PORT: this run's port
                           of that scheme, the good HTTPS one for https)
    /loop                  a redirect to itself
A request without a Host field or whose User-Agent does not begin with
"Orbiscape/" gets 400.
"""

import datetime
import email.utils
import hashlib
import http.server
import os
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.x509.oid import NameOID
import ipaddress

PORTS = {}
FILES = ""


def make_key():
    # RSA, which every client's certificate code verifies.
    return rsa.generate_private_key(public_exponent=65537, key_size=2048)


def authority(name):
    key = make_key()
    subject = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, name)])
    now = datetime.datetime.now(datetime.timezone.utc)
    cert = (x509.CertificateBuilder().subject_name(subject).issuer_name(subject).public_key(key.public_key())
            .serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(days=1)).not_valid_after(now + datetime.timedelta(days=30))
            .add_extension(x509.BasicConstraints(ca=True, path_length=0), critical=True)
            .add_extension(x509.SubjectKeyIdentifier.from_public_key(key.public_key()), critical=False)
            .sign(key, hashes.SHA256()))
    return key, cert


def server_certificate(ca_key, ca_cert, names, ips, days_from, days_to):
    key = make_key()
    now = datetime.datetime.now(datetime.timezone.utc)
    alternatives = [x509.DNSName(n) for n in names] + [x509.IPAddress(ipaddress.ip_address(i)) for i in ips]
    cert = (x509.CertificateBuilder()
            .subject_name(x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, (names or ips)[0])]))
            .issuer_name(ca_cert.subject).public_key(key.public_key()).serial_number(x509.random_serial_number())
            .not_valid_before(now + datetime.timedelta(days=days_from))
            .not_valid_after(now + datetime.timedelta(days=days_to))
            .add_extension(x509.SubjectAlternativeName(alternatives), critical=False)
            .add_extension(x509.BasicConstraints(ca=False, path_length=None), critical=True)
            .add_extension(x509.ExtendedKeyUsage([x509.oid.ExtendedKeyUsageOID.SERVER_AUTH]), critical=False)
            .add_extension(x509.AuthorityKeyIdentifier.from_issuer_public_key(ca_key.public_key()), critical=False)
            .sign(ca_key, hashes.SHA256()))
    return key, cert


def write_pair(folder, name, key, cert):
    cert_path = os.path.join(folder, name + ".pem")
    key_path = os.path.join(folder, name + ".key")
    with open(cert_path, "wb") as f:
        f.write(cert.public_bytes(serialization.Encoding.PEM))
    with open(key_path, "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))
    return cert_path, key_path


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    server_version = "TestWeb/1.0"

    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", headers=(), length=True):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        if length:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if body:
            self.wfile.write(body)

    def file_bytes(self, name):
        path = os.path.join(FILES, os.path.basename(name))
        if not os.path.isfile(path):
            return None, None
        with open(path, "rb") as f:
            return f.read(), os.path.getmtime(path)

    def hold(self, seconds):
        self.connection.settimeout(seconds)
        try:
            while self.connection.recv(256):
                pass
        except (OSError, socket.timeout):
            pass

    def do_GET(self):
        try:
            self.route()
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            pass

    def route(self):
        if not self.headers.get("Host") or not self.headers.get("User-Agent", "").startswith("Orbiscape/"):
            return self.answer(400, b"who are you?")
        parts = self.path.split("?")[0].strip("/").split("/")
        kind = parts[0]
        if kind in ("files", "dated") and len(parts) == 2:
            body, mtime = self.file_bytes(parts[1])
            if body is None:
                return self.answer(404, b"no such file")
            etag = '"%s"' % hashlib.sha1(body).hexdigest()[:16]
            modified = email.utils.formatdate(int(mtime), usegmt=True)
            headers = [("Last-Modified", modified), ("Content-Type", "image/png")]
            if kind == "files":
                headers.append(("ETag", etag))
            match = self.headers.get("If-None-Match")
            since = self.headers.get("If-Modified-Since")
            if kind == "files" and match is not None:
                if match == etag:
                    return self.answer(304, headers=headers, length=False)
            elif since is not None:
                try:
                    if email.utils.parsedate_to_datetime(since).timestamp() >= int(mtime):
                        return self.answer(304, headers=headers, length=False)
                except (TypeError, ValueError):
                    pass
            return self.answer(200, body, headers)
        if kind == "status" and len(parts) == 2:
            return self.answer(int(parts[1]), b"<html><body>status page</body></html>")
        if kind == "portal":
            return self.answer(200, b"<html><body><form>Sign in to the hotel network</form></body></html>",
                               [("Content-Type", "text/html")])
        if kind in ("cut", "short") and len(parts) == 2:
            body, _ = self.file_bytes(parts[1])
            if body is None:
                return self.answer(404, b"no such file")
            self.send_response(200)
            if kind == "short":
                self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[:len(body) // 2])
            return
        if kind == "stall":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"GIF89a")
            self.wfile.flush()
            return self.hold(60)
        if kind == "silent":
            return self.hold(60)
        if kind == "drip":
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.flush()
            for _ in range(600):
                self.wfile.write(b"x")
                self.wfile.flush()
                time.sleep(1)
            return
        if kind == "huge":
            self.send_response(200)
            self.send_header("Content-Length", str(1 << 30))
            self.end_headers()
            self.wfile.write(b"GIF89a")
            self.wfile.flush()
            return self.hold(30)
        if kind == "endless":
            self.send_response(200)
            self.end_headers()
            chunk = b"\0" * 65536
            for _ in range(1 << 16):
                self.wfile.write(chunk)
            return
        if kind == "redirect" and len(parts) >= 5:
            code, hops, scheme, host = int(parts[1]), int(parts[2]), parts[3], parts[4]
            rest = "/".join(parts[5:])
            if hops > 0:
                location = "/redirect/%d/%d/%s/%s/%s" % (code, hops - 1, scheme, host, rest)
            else:
                port = PORTS["https"] if scheme == "https" else PORTS["http"]
                location = "%s://%s:%d/%s" % (scheme, host, port, rest)
            return self.answer(code, b"moved", [("Location", location)])
        if kind == "loop":
            return self.answer(302, b"moved", [("Location", "/loop")])
        return self.answer(404, b"no such path")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    context = None

    def finish_request(self, request, client_address):
        # The handshake runs on the connection's own thread, so that a client
        # that refuses a certificate or stalls holds up nobody else.
        if self.context is not None:
            try:
                request.settimeout(30)
                request = self.context.wrap_socket(request, server_side=True)
                request.settimeout(None)
            except (ssl.SSLError, OSError):
                return
        super().finish_request(request, client_address)

    def handle_error(self, request, client_address):
        pass


def serve(name, cert=None):
    server = Server(("127.0.0.1", 0), Handler)
    if cert is not None:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(*cert)
        server.context = context
    PORTS[name] = server.server_address[1]
    threading.Thread(target=server.serve_forever, daemon=True).start()


def main():
    global FILES
    if "--" not in sys.argv or sys.argv.index("--") == len(sys.argv) - 1:
        sys.stderr.write(__doc__)
        return 2
    command = sys.argv[sys.argv.index("--") + 1:]
    with tempfile.TemporaryDirectory(prefix="orbiscape-web-") as folder:
        FILES = os.path.join(folder, "files")
        os.mkdir(FILES)
        ca_key, ca_cert = authority("Orbiscape Test Authority")
        other_key, other_cert = authority("Untrusted Test Authority")
        ca_pem = os.path.join(folder, "authority.pem")
        ca_der = os.path.join(folder, "authority.der")
        with open(ca_pem, "wb") as f:
            f.write(ca_cert.public_bytes(serialization.Encoding.PEM))
        with open(ca_der, "wb") as f:
            f.write(ca_cert.public_bytes(serialization.Encoding.DER))
        local = (["localhost"], ["127.0.0.1"])
        serve("http")
        serve("https", write_pair(folder, "good", *server_certificate(ca_key, ca_cert, *local, -1, 30)))
        serve("expired", write_pair(folder, "expired", *server_certificate(ca_key, ca_cert, *local, -30, -2)))
        serve("wrong_name",
              write_pair(folder, "wrong", *server_certificate(ca_key, ca_cert, ["wrong.example"], [], -1, 30)))
        serve("untrusted", write_pair(folder, "untrusted", *server_certificate(other_key, other_cert, *local, -1, 30)))
        for name in ("equirect.jpg", "equirect.png", "equirect.gif"):
            subprocess.check_call(["convert", "-size", "512x256", "xc:black", "-fill", "white",
                                   "-draw", "circle 128,64 128,92", "-draw", "rectangle 298,149 426,170",
                                   "-colorspace", "Gray", os.path.join(FILES, name)])
        subprocess.check_call(["convert", "-size", "100x300", "xc:white", os.path.join(FILES, "portrait.png")])
        environment = dict(os.environ)
        for name, port in PORTS.items():
            environment["ORBISCAPE_WEB_" + name.upper()] = str(port)
        environment["ORBISCAPE_WEB_CA"] = ca_pem
        environment["ORBISCAPE_WEB_CA_DER"] = ca_der
        environment["ORBISCAPE_WEB_FILES"] = FILES
        return subprocess.call(command, env=environment)


if __name__ == "__main__":
    sys.exit(main())
