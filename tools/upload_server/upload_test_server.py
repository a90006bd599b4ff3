#!/usr/bin/env python3
"""Loopback HTTPS stand-in for the image service, the service's site and the image
host's API, for the Wine tests. Listens on 127.0.0.1 only, on free ports.

  upload_test_server.py start <state dir> [<exe>]   makes a test CA and certificates, starts
                                            the servers in the background, writes state.json;
                                            with <exe>, signs its copies too (as sign does)
  upload_test_server.py stop <state dir>    stops the servers started there

The update check: GET /modules/currentversion.xml serves the body of the last
POST /version; GET /files/<name> serves the bytes of the last POST /files/<name>, and
GET /cut/<name> announces that file's size but sends half of it, GET /overlong/<name>
announces it but sends 1 MiB more, GET /chunked/<name>
sends it chunked with no size, GET /dripfile/<name> sends it 64 KiB every quarter
second; GET /redirect-elsewhere/<path> redirects (setting a cookie) to <path> on
"localhost", GET /hops/<n>/<path> redirects n times between the two host names before
<path> is served; GET /big/<n> sends
n MiB as fast as the client takes them; GET /hang answers
only when the connection is closed or /reset is posted. GET /i/<id>.png, an upload's
link, serves the uploaded bytes.
POST /slowsink reads 1 MiB of its body, then the rest only after POST /release, and
reports in /state how many bytes arrived and how many were not "A"; GET /slowreply
announces 1 MiB, sends 64 KiB and the rest only after POST /release.
  upload_test_server.py sign <state dir> <exe>   signs copies of a program for the setup
                                            checks into <state dir>/setup (see sign_setups)

Scripted failures: POST /script with lines "<endpoint> <behaviour>" (endpoint upload,
site or delete; behaviour http500, status500, status400, hang, garbage, emptylink, cut,
endless: 32 MB of reply), also GET /endless/<status>/<length|close>,
used in order, one per request to that endpoint. GET /state gives what was received,
and how many requests each endpoint had ("attempts").

Misbehaving servers (see misbehave): the behaviours redirect<code> (to the same path
on "localhost", another host as far as a client can tell, which records what reaches
it and serves downloads as this one), redirecthere<code> (to the
same path on this host), redirectpath<code> (the same, as a path alone), each also
after half a second as slow<behaviour>, nolocation (a 302 without Location), trickle
(the status line, then a byte every 0.5 s for 120 s), chunkdrip (a chunked reply of
one-byte chunks, four a second, never the last), http<code>[after<seconds>] (that
status, with a Retry-After, also one that is no number), throttle<bytes per second> (the
upload's body read at that rate, then taken as usual), storelate<seconds> and storehang
(the upload stored, then answered that late or never), held (the version document once POST /release
came), http400, unconfirmed (a delete's 200 that says
"success":false), nestedsuccess (the same, with "success":true in its "data"),
noise200 (200 with 500 random bytes), bidilink and userinfolink (a
registration whose link deceives); the version document can be scripted the same way
with POST /net-script "version <behaviour>". GET /elsewhere-state tells what reached
the other host.
"""
import hashlib
import http.server
import json
import os
import re
import secrets
import signal
import ssl
import subprocess
import sys
import threading
import time

CLIENT_ID = "0123456789abcde"
UPLOAD_PATH = "/modulesqvarlix_net/uploadpic.php"
SITE_PATH = "/modules/upload.php"
DELETE_PREFIX = "/3/image/"
DOWNLOADS = ("/files/", "/cut/", "/chunked/", "/dripfile/", "/overlong/")
SERVED_ELSEWHERE = DOWNLOADS + ("/hops/", "/modules/currentversion.xml")
PUBLISHER = "/C=TR/O=Quenvarlix Test/CN=Quenvarlix Test Publisher"


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, capture_output=True)


def make_certificates(folder):
    """A test CA with a server certificate (trusted once the CA is) and a second,
    self-made CA's certificate that nothing trusts."""
    for ca in ("ca", "rogue_ca"):
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca + ".key", "-out",
                ca + ".crt", "-days", "2", "-subj", "/CN=Quenvarlix Test " + ca,
                "-addext", "basicConstraints=critical,CA:TRUE",
                "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)
    with open(os.path.join(folder, "san.ext"), "w") as f:
        # Wine matches only dNSName entries, also for an address.
        f.write("subjectAltName=IP:127.0.0.1,DNS:127.0.0.1,DNS:localhost\n"
                "extendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n")
    for name, ca in (("server", "ca"), ("rogue", "rogue_ca")):
        openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out",
                name + ".csr", "-subj", "/CN=127.0.0.1", cwd=folder)
        openssl("x509", "-req", "-in", name + ".csr", "-CA", ca + ".crt", "-CAkey", ca + ".key",
                "-CAcreateserial", "-out", name + ".crt", "-days", "2", "-extfile", "san.ext",
                cwd=folder)


class Service:
    def __init__(self):
        self.lock = threading.Lock()
        self.script = {"upload": [], "site": [], "delete": []}
        self.images = {}  # delete hash -> {"id", "size", "name", "type", "sha256", "data"}
        self.uploads = 0
        self.registrations = []
        self.deletes = 0
        self.hanging = []
        self.port = 0
        self.requests = 0  # every request that got past the TLS handshake
        self.rogue = None  # on the trusted server: the untrusted one, to report on
        self.release = threading.Event()
        self.sink = None
        self.elsewhere = []  # requests redirected to "localhost": method, path, Authorization
        self.version_script = []
        self.version = "<version><major>2</major><minor>0</minor><build>1</build><rebuild>1</rebuild></version>"
        self.files = {}
        self.attempts = {"upload": 0, "site": 0, "delete": 0}

    def next_behaviour(self, endpoint):
        with self.lock:
            self.attempts[endpoint] += 1
            queue = self.script[endpoint]
            return queue.pop(0) if queue else None


def parse_multipart(content_type, body):
    boundary = content_type.split("boundary=", 1)[1].encode()
    parts = {}
    for chunk in body.split(b"--" + boundary)[1:]:
        if chunk.startswith(b"--"):
            break
        head, _, data = chunk[2:].partition(b"\r\n\r\n")
        data = data[:-2]  # the CR LF before the next boundary
        headers = head.decode("utf-8", "replace")
        name = headers.split('name="', 1)[1].split('"', 1)[0]
        filename = headers.split('filename="', 1)[1].split('"', 1)[0] if 'filename="' in headers else None
        ctype = None
        for line in headers.split("\r\n"):
            if line.lower().startswith("content-type:"):
                ctype = line.split(":", 1)[1].strip()
        parts[name] = {"data": data, "filename": filename, "type": ctype}
    return parts


def make_handler(service):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def reply(self, status, body, ctype="text/xml"):
            data = body.encode() if isinstance(body, str) else body
            self.send_response(status)
            self.send_header("Content-Type", ctype)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def body(self):
            return self.rfile.read(int(self.headers.get("Content-Length", "0")))

        def scripted(self, behaviour):
            """True when the behaviour answered (or withheld) the reply itself."""
            if behaviour is None:
                return False
            if behaviour == "http500":
                self.reply(500, "Internal Server Error", "text/plain")
            elif behaviour == "status500":
                self.reply(200, '<data status="500"><error>Service busy</error></data>')
            elif behaviour == "status400":
                self.reply(200, '<data status="400"><error>The image was refused</error></data>')
            elif behaviour == "garbage":
                self.reply(200, "\x00\xff<<>>garbage")
            elif behaviour == "emptylink":
                self.reply(200, "<data><link></link></data>")
            elif behaviour == "cut":
                self.send_response(200)
                self.send_header("Content-Length", "1000")
                self.end_headers()
                self.wfile.write(b'<data status="200"><id>')
                self.wfile.flush()
                self.close_connection = True
                self.connection.shutdown(2)
            elif behaviour == "endless":
                self.endless(200, False)
            elif self.misbehave(behaviour):
                pass
            elif behaviour == "hang":
                event = threading.Event()
                with service.lock:
                    service.hanging.append(event)
                event.wait(120)
                self.close_connection = True
            return True

        def misbehave(self, behaviour):
            """The replies of a hostile or broken server; true when `behaviour` is one."""
            status = re.fullmatch(r"http(\d{3})(?:after(\S+))?", behaviour)
            if status:
                code = int(status.group(1))
                data = self.responses.get(code, ("Error",))[0].encode()
                self.send_response(code)
                if status.group(2):
                    self.send_header("Retry-After", status.group(2))
                self.send_header("Content-Type", "text/plain")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)
                return True
            if behaviour.startswith("slow"):
                time.sleep(0.5)
                behaviour = behaviour[4:]
            if behaviour.startswith("redirectpath"):
                self.send_response(int(behaviour[len("redirectpath"):]))
                self.send_header("Location", self.path)
                self.send_header("Content-Length", "0")
                self.end_headers()
            elif behaviour.startswith("redirecthere") or behaviour.startswith("redirect"):
                here = behaviour.startswith("redirecthere")
                code = int(behaviour[len("redirecthere" if here else "redirect"):])
                host = "127.0.0.1" if here else "localhost"
                self.send_response(code)
                self.send_header("Location", "https://%s:%d%s" % (host, service.port, self.path))
                self.send_header("Content-Length", "0")
                self.end_headers()
            elif behaviour == "nolocation":
                self.send_response(302)
                self.send_header("Content-Length", "0")
                self.end_headers()
            elif behaviour == "trickle":
                self.send_response(200)
                self.send_header("Content-Length", "1000")
                self.end_headers()
                try:
                    for _ in range(240):
                        self.wfile.write(b" ")
                        self.wfile.flush()
                        time.sleep(0.5)
                except OSError:
                    pass
                self.close_connection = True
            elif behaviour == "chunkdrip":
                self.send_response(200)
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                try:
                    for _ in range(480):
                        self.wfile.write(b"1\r\nx\r\n")
                        self.wfile.flush()
                        time.sleep(0.25)
                except OSError:
                    pass
                self.close_connection = True
            elif behaviour == "held":
                service.release.wait(30)
                with service.lock:
                    document = service.version
                self.reply(200, document)
            elif behaviour == "http400":
                self.reply(400, "Bad Request", "text/plain")
            elif behaviour == "unconfirmed":
                self.reply(200, '{"success":false,"status":404}', "application/json")
            elif behaviour == "nestedsuccess":
                self.reply(200, '{"data":{"success":true},"success":false,"status":200}',
                           "application/json")
            elif behaviour == "noise200":
                self.reply(200, os.urandom(500), "application/octet-stream")
            elif behaviour in ("bidilink", "userinfolink"):
                link = ("https://127.0.0.1:%d/v/\u202egnp.exe" % service.port
                        if behaviour == "bidilink" else
                        "https://user:pw@127.0.0.1:%d/v/x" % service.port)
                self.reply(200, "<data><link>%s</link></data>" % link)
            else:
                return False
            return True

        def from_elsewhere(self):
            """A request that reached "localhost": recorded; a download is served as here,
            anything else answered as a success would be."""
            if self.headers.get("Host", "").split(":")[0] != "localhost":
                return False
            self.rfile.read(int(self.headers.get("Content-Length", "0")))
            with service.lock:
                service.elsewhere.append({"method": self.command, "path": self.path,
                                          "authorization": self.headers.get("Authorization"),
                                          "cookie": self.headers.get("Cookie")})
            if self.command == "GET" and self.path.startswith(SERVED_ELSEWHERE):
                return False
            self.reply(200, '{"success":true}<data status="200"><link>https://localhost/x</link>'
                            '</data>', "application/json")
            return True

        def redirect(self, code, location, cookie=False):
            self.send_response(code)
            self.send_header("Location", location)
            if cookie:
                self.send_header("Set-Cookie", "sid=first-host-secret; Path=/")
            self.send_header("Content-Length", "0")
            self.end_headers()

        def send_chunked(self, data):
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for at in range(0, len(data), 50000):
                part = data[at:at + 50000]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(part), part))
            self.wfile.write(b"0\r\n\r\n")

        def send_dripped(self, data):
            """The file announced, then 64 KiB every quarter second: it advances, slowly."""
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.send_header("Connection", "close")
            self.end_headers()
            try:
                for at in range(0, len(data), 64 << 10):
                    self.wfile.write(data[at:at + (64 << 10)])
                    self.wfile.flush()
                    time.sleep(0.25)
            except OSError:
                pass
            self.close_connection = True

        def parse_request(self):
            with service.lock:
                service.requests += 1
            return super().parse_request()

        def do_GET(self):
            if self.from_elsewhere():
                return
            here = "https://%s:%d" % ("127.0.0.1", service.port)
            elsewhere = "https://%s:%d" % ("localhost", service.port)
            if self.path.startswith("/redirect-elsewhere/"):
                self.redirect(302, elsewhere + self.path[len("/redirect-elsewhere"):], True)
                return
            hops = re.fullmatch(r"/hops/(\d+)(/.*)", self.path)
            if hops:
                left, rest = int(hops.group(1)), hops.group(2)
                if left > 0:
                    # Every hop to the other of the two hosts.
                    there = here if self.headers.get("Host", "").startswith("localhost") else elsewhere
                    self.redirect(302, "%s/hops/%d%s" % (there, left - 1, rest))
                    return
                self.path = rest
            if self.path == "/elsewhere-state":
                with service.lock:
                    self.reply(200, json.dumps({"elsewhere": service.elsewhere}), "application/json")
                return
            if self.path == "/modules/currentversion.xml":
                with service.lock:
                    behaviour = service.version_script.pop(0) if service.version_script else None
                if behaviour and self.misbehave(behaviour):
                    return
            if self.path == "/rogue-state":
                rogue = service.rogue
                with rogue.lock:
                    state = {"requests": rogue.requests, "uploads": rogue.uploads}
                self.reply(200, json.dumps(state), "application/json")
            elif self.path == "/state":
                with service.lock:
                    state = {"uploads": service.uploads, "registrations": service.registrations,
                             "deletes": service.deletes, "sink": service.sink,
                             "attempts": service.attempts,
                             "images": {h: {k: v for k, v in i.items() if k != "data"}
                                        for h, i in service.images.items()}}
                self.reply(200, json.dumps(state), "application/json")
            elif self.path == "/redirect-to-http":
                self.send_response(302)
                self.send_header("Location", "http://127.0.0.1:%d/state" % service.port)
                self.send_header("Content-Length", "0")
                self.end_headers()
            elif self.path == "/modules/currentversion.xml":
                with service.lock:
                    document = service.version
                self.reply(200, document)
            elif self.path.startswith(DOWNLOADS):
                with service.lock:
                    data = service.files.get(self.path.split("/", 2)[2])
                if data is None:
                    self.reply(404, "not found", "text/plain")
                elif self.path.startswith("/chunked/"):
                    self.send_chunked(data)
                elif self.path.startswith("/dripfile/"):
                    self.send_dripped(data)
                elif self.path.startswith("/overlong/"):
                    self.send_response(200)
                    self.send_header("Content-Length", str(len(data)))
                    self.send_header("Connection", "close")
                    self.end_headers()
                    try:
                        self.wfile.write(data + b"X" * (1 << 20))
                        self.wfile.flush()
                    except OSError:
                        pass
                    self.close_connection = True
                elif self.path.startswith("/cut/"):
                    self.send_response(200)
                    self.send_header("Content-Length", str(len(data)))
                    self.end_headers()
                    self.wfile.write(data[:len(data) // 2])
                    self.wfile.flush()
                    self.close_connection = True
                    self.connection.shutdown(2)
                else:
                    self.reply(200, data, "application/octet-stream")
            elif self.path == "/hang":
                self.scripted("hang")
            elif self.path.startswith("/endless/"):
                self.endless(int(self.path.split("/")[2]), self.path.endswith("/length"))
            elif self.path == "/slowreply":
                self.send_response(200)
                self.send_header("Content-Length", str(1 << 20))
                self.end_headers()
                self.wfile.write(b"R" * (64 << 10))
                self.wfile.flush()
                service.release.wait(60)
                try:
                    self.wfile.write(b"R" * ((1 << 20) - (64 << 10)))
                    self.wfile.flush()
                except OSError:
                    pass
                self.close_connection = True
            elif self.path.startswith("/big/"):
                size = int(self.path[5:]) << 20
                self.send_response(200)
                self.send_header("Content-Length", str(size))
                self.end_headers()
                block = b"B" * (1 << 20)
                try:
                    for _ in range(size >> 20):
                        self.wfile.write(block)
                except OSError:
                    pass
                self.close_connection = True
            elif self.path.startswith("/i/"):
                image_id = self.path[3:].rsplit(".", 1)[0]
                with service.lock:
                    data = next((i["data"] for i in service.images.values()
                                 if i["id"] == image_id), None)
                if data is None:
                    self.reply(404, "not found", "text/plain")
                else:
                    self.reply(200, data, "application/octet-stream")
            elif self.path.startswith("/bytes/"):
                self.reply(200, bytes(range(256)) * int(self.path[7:]), "application/octet-stream")
            else:
                self.reply(404, "not found", "text/plain")

        def endless(self, status, announce):
            """32 MB of reply, announced or until the connection closes: a server that
            has no end, as far as a client that should stop much earlier can tell."""
            self.send_response(status)
            if announce:
                self.send_header("Content-Length", str(32 << 20))
            self.end_headers()
            try:
                for _ in range(512):
                    self.wfile.write(b"E" * (64 << 10))
                self.wfile.flush()
            except OSError:
                pass
            self.close_connection = True

        def throttled_body(self, rate):
            """The body read at `rate` bytes a second, as a slow link delivers it."""
            length = int(self.headers.get("Content-Length", "0"))
            data = bytearray()
            start = time.monotonic()
            while len(data) < length:
                part = self.rfile.read(min(4096, length - len(data)))
                if not part:
                    break
                data += part
                ahead = len(data) / rate - (time.monotonic() - start)
                if ahead > 0:
                    time.sleep(ahead)
            return bytes(data)

        def slow_sink(self):
            length = int(self.headers.get("Content-Length", "0"))
            received = foreign = 0
            try:
                while received < length:
                    if received >= 1 << 20:
                        service.release.wait(60)
                    data = self.rfile.read(min(64 << 10, length - received))
                    if not data:
                        break
                    received += len(data)
                    foreign += len(data) - data.count(b"A")
            except OSError:
                pass
            with service.lock:
                service.sink = {"received": received, "foreign": foreign}
            self.close_connection = True
            if received == length:
                self.reply(200, "ok", "text/plain")

        def do_POST(self):
            if self.path == "/slowsink":
                self.slow_sink()
                return
            if self.from_elsewhere():
                return
            endpoint = {UPLOAD_PATH: "upload", SITE_PATH: "site"}.get(self.path)
            behaviour = service.next_behaviour(endpoint) if endpoint else None
            if behaviour and behaviour.startswith("throttle"):
                body = self.throttled_body(int(behaviour[len("throttle"):]))
                behaviour = None
            else:
                body = self.body()
            if self.path == "/net-script":
                with service.lock:
                    for line in body.decode().splitlines():
                        if line.strip():
                            service.version_script.append(line.split()[1])
                self.reply(200, "ok", "text/plain")
                return
            if self.path == "/script":
                with service.lock:
                    for line in body.decode().splitlines():
                        if line.strip():
                            endpoint, behaviour = line.split()
                            service.script[endpoint].append(behaviour)
                self.reply(200, "ok", "text/plain")
            elif self.path == "/version":
                with service.lock:
                    service.version = body.decode()
                self.reply(200, "ok", "text/plain")
            elif self.path.startswith("/files/"):
                with service.lock:
                    service.files[self.path[7:]] = body
                self.reply(200, "ok", "text/plain")
            elif self.path == "/release":
                service.release.set()
                self.reply(200, "ok", "text/plain")
            elif self.path == "/reset":
                service.release.set()
                service.release = threading.Event()
                with service.lock:
                    service.sink = None
                    service.script = {"upload": [], "site": [], "delete": []}
                    service.uploads, service.registrations, service.deletes = 0, [], 0
                    service.images.clear()
                    service.elsewhere, service.version_script = [], []
                    service.attempts = {"upload": 0, "site": 0, "delete": 0}
                    for event in service.hanging:
                        event.set()
                    service.hanging.clear()
                self.reply(200, "ok", "text/plain")
            elif self.path == UPLOAD_PATH:
                # The image is stored, then answered late, or never.
                late = re.fullmatch(r"store(late(\d+)|hang)", behaviour or "")
                if late:
                    behaviour = None
                if self.scripted(behaviour):
                    return
                parts = parse_multipart(self.headers["Content-Type"], body)
                image = parts.get("image")
                if image is None or not image["data"]:
                    self.reply(200, '<data status="400"><error>No image</error></data>')
                    return
                image_id, hash_ = secrets.token_hex(4), secrets.token_hex(8)
                with service.lock:
                    service.uploads += 1
                    service.images[hash_] = {"id": image_id, "size": len(image["data"]),
                                             "name": image["filename"], "type": image["type"],
                                             "sha256": hashlib.sha256(image["data"]).hexdigest(),
                                             "data": image["data"]}
                link = "https://127.0.0.1:%d/i/%s.png" % (service.port, image_id)
                if late and late.group(2):
                    time.sleep(int(late.group(2)))
                elif late:
                    self.scripted("hang")
                    return
                self.reply(200, '<data status="200"><id>%s</id><deletehash>%s</deletehash>'
                                '<link>%s</link><size>%d</size><width>0</width><height>0</height>'
                                '</data>' % (image_id, hash_, link, len(image["data"])))
            elif self.path == SITE_PATH:
                if self.scripted(behaviour):
                    return
                parts = parse_multipart(self.headers["Content-Type"], body)
                fields = {k: v["data"].decode("utf-8", "replace") for k, v in parts.items()}
                with service.lock:
                    service.registrations.append(fields)
                self.reply(200, "<data><link>https://127.0.0.1:%d/v/%s</link></data>"
                                % (service.port, fields.get("id", "")))
            else:
                self.reply(404, "not found", "text/plain")

        def do_DELETE(self):
            if self.from_elsewhere():
                return
            self.body()
            if not self.path.startswith(DELETE_PREFIX):
                self.reply(404, "not found", "text/plain")
                return
            if self.scripted(service.next_behaviour("delete")):
                return
            if self.headers.get("Authorization") != "Client-ID " + CLIENT_ID:
                self.reply(403, '{"success":false}', "application/json")
                return
            hash_ = self.path[len(DELETE_PREFIX):]
            with service.lock:
                found = service.images.pop(hash_, None)
                service.deletes += 1
            if found:
                self.reply(200, '{"success":true}', "application/json")
            else:
                self.reply(404, '{"success":false}', "application/json")

    return Handler


def serve(folder):
    servers = []
    services = []
    state = {}
    for name, cert in (("port", "server"), ("rogue_port", "rogue")):
        service = Service()
        services.append(service)
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), make_handler(service))
        server.daemon_threads = True
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.path.join(folder, cert + ".crt"), os.path.join(folder, cert + ".key"))
        server.socket = context.wrap_socket(server.socket, server_side=True)
        service.port = server.server_address[1]
        state[name] = service.port
        servers.append(server)
        threading.Thread(target=server.serve_forever, daemon=True).start()
    services[0].rogue = services[1]
    state["ca"] = os.path.join(folder, "ca.crt")
    state["client_id"] = CLIENT_ID
    state["pid"] = os.getpid()
    tmp = os.path.join(folder, "state.json.tmp")
    with open(tmp, "w") as f:
        json.dump(state, f)
    os.replace(tmp, os.path.join(folder, "state.json"))
    signal.sigwait([signal.SIGTERM, signal.SIGINT])


def main():
    command, folder = sys.argv[1], os.path.abspath(sys.argv[2])
    state_file = os.path.join(folder, "state.json")
    if command == "serve":
        signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGTERM, signal.SIGINT])
        serve(folder)
    elif command == "start":
        stop(state_file)
        os.makedirs(folder, exist_ok=True)
        make_certificates(folder)
        if len(sys.argv) > 3:
            sign_setups(folder, os.path.abspath(sys.argv[3]))
        log = open(os.path.join(folder, "server.log"), "w")
        subprocess.Popen([sys.executable, os.path.abspath(__file__), "serve", folder],
                         stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)
        for _ in range(200):
            if os.path.exists(state_file):
                print(open(state_file).read())
                return 0
            time.sleep(0.05)
        print("the server did not start", file=sys.stderr)
        return 1
    elif command == "stop":
        stop(state_file)
    elif command == "sign":
        sign_setups(folder, os.path.abspath(sys.argv[3]))
    return 0


def sign_setups(folder, exe):
    """Copies of `exe` in <folder>/setup: signed.exe (by PUBLISHER under the trusted test CA;
    its thumbprints in publisher.sha1 and publisher.sha256), other_publisher.exe (another
    name, same CA), impostor.exe (the same common name in another subject, same CA),
    untrusted.exe (the same subject under the rogue CA), self_signed.exe, unsigned.exe,
    tampered.exe (signed, one byte changed), truncated.exe (signed, cut short) and
    expired.exe (see sign_expired)."""
    out = os.path.join(folder, "setup")
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "codesign.ext"), "w") as f:
        f.write("extendedKeyUsage=codeSigning\nkeyUsage=critical,digitalSignature\n"
                "basicConstraints=CA:FALSE\n")
    signers = (("publisher", "ca", PUBLISHER),
               ("other", "ca", "/CN=Someone Else"),
               ("impostor", "ca", "/C=TR/O=Impostor Ltd/CN=Quenvarlix Test Publisher"),
               ("untrusted", "rogue_ca", PUBLISHER))
    for name, ca, subject in signers:
        openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out",
                name + ".csr", "-subj", subject, cwd=out)
        openssl("x509", "-req", "-in", name + ".csr", "-CA", "../" + ca + ".crt", "-CAkey",
                "../" + ca + ".key", "-CAcreateserial", "-out", name + ".crt", "-days", "2",
                "-extfile", "codesign.ext", cwd=out)
        with open(os.path.join(out, name + "_chain.pem"), "w") as chain:
            chain.write(open(os.path.join(out, name + ".crt")).read())
            chain.write(open(os.path.join(folder, ca + ".crt")).read())
    for digest in ("sha1", "sha256"):
        fingerprint = subprocess.run(["openssl", "x509", "-noout", "-fingerprint", "-" + digest,
                                      "-in", "publisher.crt"], cwd=out, check=True,
                                     capture_output=True, text=True).stdout
        with open(os.path.join(out, "publisher." + digest), "w") as f:
            f.write(fingerprint.strip().split("=", 1)[1])
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "self.key", "-out",
            "self.crt", "-days", "2", "-subj", PUBLISHER,
            "-addext", "extendedKeyUsage=codeSigning", cwd=out)

    def sign(key, certs, target):
        path = os.path.join(out, target)
        if os.path.exists(path):
            os.remove(path)
        subprocess.run(["osslsigncode", "sign", "-certs", certs, "-key", key, "-h", "sha256",
                        "-in", exe, "-out", path], cwd=out, check=True, capture_output=True)

    sign("publisher.key", "publisher_chain.pem", "signed.exe")
    sign("other.key", "other_chain.pem", "other_publisher.exe")
    sign("impostor.key", "impostor_chain.pem", "impostor.exe")
    sign("untrusted.key", "untrusted_chain.pem", "untrusted.exe")
    sign("self.key", "self.crt", "self_signed.exe")
    data = open(exe, "rb").read()
    open(os.path.join(out, "unsigned.exe"), "wb").write(data)
    signed = bytearray(open(os.path.join(out, "signed.exe"), "rb").read())
    tampered = bytearray(signed)
    tampered[len(data) // 2] ^= 0xFF  # inside the code, which the digest covers
    open(os.path.join(out, "tampered.exe"), "wb").write(tampered)
    open(os.path.join(out, "truncated.exe"), "wb").write(signed[:len(signed) - 100])
    sign_expired(folder, out, exe)
    sign_stamped(out, exe)


def sign_expired(folder, out, exe):
    """expired.exe: signed by PUBLISHER under the trusted test CA, with a certificate
    whose validity ended a day before it began (so it is expired now)."""
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "expired.key", "-out",
            "expired.csr", "-subj", PUBLISHER, cwd=out)
    openssl("x509", "-req", "-in", "expired.csr", "-CA", "../ca.crt", "-CAkey", "../ca.key",
            "-CAcreateserial", "-out", "expired.crt", "-days", "-1", "-extfile", "codesign.ext",
            cwd=out)
    with open(os.path.join(out, "expired_chain.pem"), "w") as chain:
        chain.write(open(os.path.join(out, "expired.crt")).read())
        chain.write(open(os.path.join(folder, "ca.crt")).read())
    path = os.path.join(out, "expired.exe")
    if os.path.exists(path):
        os.remove(path)
    subprocess.run(["osslsigncode", "sign", "-certs", "expired_chain.pem", "-key", "expired.key",
                    "-h", "sha256", "-in", exe, "-out", path], cwd=out, check=True,
                   capture_output=True)


STAMP_CONFIG = """[ca]
default_ca = stamp
[stamp]
database = stamp_index.txt
new_certs_dir = .
serial = stamp_serial.txt
default_md = sha256
policy = any
unique_subject = no
[any]
commonName = supplied
organizationName = optional
countryName = optional
[root]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[codesign]
extendedKeyUsage = codeSigning
keyUsage = critical,digitalSignature
basicConstraints = CA:FALSE
authorityKeyIdentifier = keyid
[tsa]
extendedKeyUsage = critical,timeStamping
keyUsage = critical,digitalSignature
basicConstraints = CA:FALSE
authorityKeyIdentifier = keyid
[tsa_no_usage]
keyUsage = critical,digitalSignature
basicConstraints = CA:FALSE
authorityKeyIdentifier = keyid
"""


def der_length(data, at):
    """The end of the content of the DER element at `at`, and where that content starts."""
    size, at = data[at + 1], at + 2
    if size & 0x80:
        count = size & 0x7F
        size, at = int.from_bytes(data[at:at + count], "big"), at + count
    return at + size, at


def der_swap(data, old, new):
    """The DER elements of `data` with the whole element `old` replaced by `new` wherever
    it stands, every enclosing length put right."""
    out, at = b"", 0
    while at < len(data):
        end, start = der_length(data, at)
        if data[at:end] == old:
            out += new
        elif data[at] & 0x20:  # constructed: its content is elements again
            inner = der_swap(data[start:end], old, new)
            size = len(inner)
            length = bytes([size]) if size < 0x80 else \
                bytes([0x80 | ((size.bit_length() + 7) // 8)]) + \
                size.to_bytes((size.bit_length() + 7) // 8, "big")
            out += data[at:at + 1] + length + inner
        else:
            out += data[at:end]
        at = end
    return out


def sign_stamped(out, exe):
    """Time-stamped signatures by PUBLISHER under stamp_ca.crt (valid from 60 days ago,
    for the tests to trust), whose certificate was valid from 20 to 10 days ago:
    stamped.exe (stamped 15 days ago by a trusted authority), stamped_late.exe (5 days
    ago, after the expiry), stamped_untrusted.exe (15 days ago, by a self-made
    authority), stamped_no_usage.exe (stamped.exe whose authority's certificate in the
    stamp is replaced by one for the same key, issuer and serial that names no usage, as
    no tool signs a stamp with), stamped_tampered.exe (stamped.exe with one byte changed)
    and unstamped.exe (the same certificate, no stamp)."""
    with open(os.path.join(out, "stamp.cnf"), "w") as f:
        f.write(STAMP_CONFIG)
    open(os.path.join(out, "stamp_index.txt"), "w").close()
    with open(os.path.join(out, "stamp_serial.txt"), "w") as f:
        f.write("01\n")
    now = time.time()

    def day(offset):
        return time.strftime("%Y%m%d%H%M%SZ", time.gmtime(now + offset * 86400))

    def issue(name, subject, ca, extensions, start, end):
        openssl("req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out",
                name + ".csr", "-subj", subject, cwd=out)
        issuer = ["-selfsign", "-keyfile", name + ".key"] if ca is None else \
            ["-cert", ca + ".crt", "-keyfile", ca + ".key"]
        openssl("ca", "-batch", "-config", "stamp.cnf", *issuer, "-in", name + ".csr", "-out",
                name + ".crt", "-startdate", day(start), "-enddate", day(end), "-extensions",
                extensions, "-notext", "-preserveDN", cwd=out)
        with open(os.path.join(out, name + "_chain.pem"), "w") as chain:
            chain.write(open(os.path.join(out, name + ".crt")).read())
            if ca is not None:
                chain.write(open(os.path.join(out, ca + ".crt")).read())

    issue("stamp_ca", "/CN=Quenvarlix Test stamp_ca", None, "root", -60, 2)
    issue("stamped", PUBLISHER, "stamp_ca", "codesign", -20, -10)
    issue("tsa", "/CN=Quenvarlix Test TSA", "stamp_ca", "tsa", -30, 2)
    issue("rogue_tsa", "/CN=Quenvarlix Test TSA", None, "tsa", -30, 2)

    def sign(target, tsa=None, days=0):
        path = os.path.join(out, target)
        if os.path.exists(path):
            os.remove(path)
        stamp = [] if tsa is None else ["-TSA-certs", tsa + "_chain.pem", "-TSA-key", tsa + ".key",
                                        "-TSA-time", str(int(now + days * 86400))]
        subprocess.run(["osslsigncode", "sign", "-certs", "stamped_chain.pem", "-key",
                        "stamped.key", *stamp, "-h", "sha256", "-in", exe, "-out", path],
                       cwd=out, check=True, capture_output=True)

    sign("stamped.exe", "tsa", -15)
    sign("stamped_late.exe", "tsa", -5)
    sign("stamped_untrusted.exe", "rogue_tsa", -15)
    sign("unstamped.exe")
    tampered = bytearray(open(os.path.join(out, "stamped.exe"), "rb").read())
    tampered[len(open(exe, "rb").read()) // 2] ^= 0xFF
    open(os.path.join(out, "stamped_tampered.exe"), "wb").write(tampered)
    sign_no_usage_stamp(out, exe)


def sign_no_usage_stamp(out, exe):
    """stamped_no_usage.exe (see sign_stamped), from the files sign_stamped made."""
    serial = subprocess.run(["openssl", "x509", "-noout", "-serial", "-in", "tsa.crt"], cwd=out,
                            check=True, capture_output=True, text=True).stdout
    with open(os.path.join(out, "no_usage.cnf"), "w") as f:
        f.write(STAMP_CONFIG.replace("stamp_index.txt", "no_usage_index.txt")
                .replace("stamp_serial.txt", "no_usage_serial.txt"))
    open(os.path.join(out, "no_usage_index.txt"), "w").close()
    with open(os.path.join(out, "no_usage_serial.txt"), "w") as f:
        f.write(serial.strip().split("=", 1)[1] + "\n")
    dates = [subprocess.run(["openssl", "x509", "-noout", "-" + which, "-dateopt", "iso_8601",
                             "-in", "tsa.crt"], cwd=out, check=True, capture_output=True,
                            text=True).stdout for which in ("startdate", "enddate")]
    start, end = (time.strftime("%Y%m%d%H%M%SZ", time.strptime(
        d.strip().split("=", 1)[1], "%Y-%m-%d %H:%M:%SZ")) for d in dates)
    openssl("ca", "-batch", "-config", "no_usage.cnf", "-cert", "stamp_ca.crt", "-keyfile",
            "stamp_ca.key", "-in", "tsa.csr", "-out", "tsa_no_usage.crt", "-startdate", start,
            "-enddate", end, "-extensions", "tsa_no_usage", "-notext", "-preserveDN", cwd=out)
    for name in ("tsa", "tsa_no_usage"):
        openssl("x509", "-in", name + ".crt", "-outform", "DER", "-out", name + ".der", cwd=out)
    for made in ("stamped.p7", "stamped_no_usage.exe"):
        if os.path.exists(os.path.join(out, made)):
            os.remove(os.path.join(out, made))
    subprocess.run(["osslsigncode", "extract-signature", "-in", "stamped.exe", "-out",
                    "stamped.p7"], cwd=out, check=True, capture_output=True)
    signature = open(os.path.join(out, "stamped.p7"), "rb").read()
    swapped = der_swap(signature[:der_length(signature, 0)[0]],
                       open(os.path.join(out, "tsa.der"), "rb").read(),
                       open(os.path.join(out, "tsa_no_usage.der"), "rb").read())
    assert swapped != signature
    open(os.path.join(out, "stamped_no_usage.p7"), "wb").write(swapped)
    path = os.path.join(out, "stamped_no_usage.exe")
    # It writes the file and then fails its own check of the stamp, as it should.
    subprocess.run(["osslsigncode", "attach-signature", "-sigin", "stamped_no_usage.p7", "-in",
                    exe, "-out", path], cwd=out, capture_output=True)
    if not os.path.exists(path):
        raise RuntimeError("stamped_no_usage.exe was not written")


def stop(state_file):
    if not os.path.exists(state_file):
        return
    with open(state_file) as f:
        pid = json.load(f)["pid"]
    os.remove(state_file)
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        pass


if __name__ == "__main__":
    sys.exit(main())
