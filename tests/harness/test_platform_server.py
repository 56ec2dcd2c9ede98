"""The platform stand-in answers each request exactly once. One kept-alive TLS connection carries a request to
every kind of route in turn, the way a browser reuses it; each reply is read from the raw bytes by its
Content-Length, so an extra reply shows up as the answer to the next request, and after the last request
(Connection: close) nothing but its reply may come before the server closes the connection."""
import json
import os
import socket
import ssl
import subprocess
import tempfile
import unittest

from platform_server import PlatformServer

HERE = os.path.dirname(os.path.abspath(__file__))
CA_DIR = os.environ.get("VESKO_TEST_CA_DIR") or os.path.join(tempfile.gettempdir(), "vesko-test-ca")

REFRESH = json.dumps({"refreshToken": "rt-0123456789abcdef"})
TICKET = "tk-0123456789abcdef"
NEXT = "%2Fapp%2Fsatellites%3Fstandalone%3D1"


class RawConnection:
    """A TLS connection to the server that reads replies from the raw bytes."""

    def __init__(self, port):
        context = ssl.create_default_context(cafile=os.path.join(CA_DIR, "ca.pem"))
        raw = socket.create_connection(("127.0.0.1", port), timeout=10)
        self.sock = context.wrap_socket(raw, server_hostname="app.vesko.test")
        self.buffer = b""

    def close(self):
        self.sock.close()

    def send(self, method, path, body=b"", headers=None):
        lines = ["%s %s HTTP/1.1" % (method, path), "Host: app.vesko.test"]
        lines += ["%s: %s" % item for item in (headers or {}).items()]
        if body or method == "POST":
            lines += ["Content-Type: application/json", "Content-Length: %d" % len(body)]
        self.sock.sendall(("\r\n".join(lines) + "\r\n\r\n").encode() + body)

    def _fill(self):
        data = self.sock.recv(65536)
        self.buffer += data
        return bool(data)

    def reply(self, method):
        """(status, headers as a list of (lower-case name, value), body, the reply's raw bytes)."""
        while b"\r\n\r\n" not in self.buffer:
            if not self._fill():
                raise AssertionError("connection closed before a reply; have %r" % self.buffer)
        head, _ = self.buffer.split(b"\r\n\r\n", 1)
        status_line, *header_lines = head.decode("latin-1").split("\r\n")
        headers = [(name.strip().lower(), value.strip())
                   for name, value in (line.split(":", 1) for line in header_lines)]
        status = int(status_line.split()[1])
        length = 0 if method == "HEAD" else int(dict(headers).get("content-length", "0"))
        end = len(head) + 4 + length
        while len(self.buffer) < end:
            if not self._fill():
                raise AssertionError("connection closed inside a reply; have %r" % self.buffer)
        raw, self.buffer = self.buffer[:end], self.buffer[end:]
        return status, headers, raw[len(head) + 4:], raw

    def rest(self):
        """Everything the server sends until it closes the connection."""
        while self._fill():
            pass
        rest, self.buffer = self.buffer, b""
        return rest


class OneReplyPerRequest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        subprocess.run([os.path.join(HERE, "make_test_ca.sh"), CA_DIR], check=True, timeout=60)
        cls.pages = tempfile.TemporaryDirectory(prefix="vesko-harness-")
        with open(os.path.join(cls.pages.name, "file.html"), "w") as f:
            f.write("<!doctype html><title>file</title>")
        cls.server = PlatformServer(os.path.join(CA_DIR, "server.pem"), os.path.join(CA_DIR, "server.key"),
                                    port=0, host="127.0.0.1", pages_dir=cls.pages.name).start()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.pages.cleanup()

    def setUp(self):
        self.server.reset()

    def test_every_route_answers_once_on_a_kept_alive_connection(self):
        self.server.set_page("/app/satellites", "<!doctype html><title>panel</title>")
        self.server.set_route("/api/overridden", status=500, body={"error": "down"})
        self.server.set_route("/app/moved", status=302, headers={"Location": "/"}, body_text="",
                              content_type="text/plain")
        bearer = {"Authorization": "Bearer acc-0123"}
        cases = [
            # (what, method, path, body, headers, status)
            ("refresh", "POST", "/api/auth/refresh", REFRESH, {}, 200),
            ("refresh without a token", "POST", "/api/auth/refresh", "{}", {}, 400),
            ("ticket", "POST", "/api/sso/ticket", '{"panel":"p"}', bearer, 200),
            ("ticket without a bearer", "POST", "/api/sso/ticket", "{}", {}, 401),
            ("client session", "POST", "/api/sso/client-session", json.dumps({"ticket": TICKET}), {}, 200),
            ("client session without a ticket", "POST", "/api/sso/client-session", "[]", {}, 400),
            ("logout", "POST", "/api/auth/logout", "{}", {}, 200),
            ("hand-off", "GET", "/api/sso/session?ticket=%s&next=%s" % (TICKET, NEXT), "", {}, 302),
            ("hand-off, foreign next", "GET", "/api/sso/session?ticket=x&next=%2F%2Fevil.test", "", {}, 302),
            ("page set by the test", "GET", "/app/satellites?standalone=1", "", {}, 200),
            ("page, HEAD", "HEAD", "/app/satellites", "", {}, 200),
            ("page from the pages directory", "GET", "/file", "", {}, 200),
            ("no such page", "GET", "/app/none", "", {}, 404),
            ("API path with GET", "GET", "/api/auth/refresh", "", {}, 404),
            ("unknown API path", "POST", "/api/none", "{}", {}, 404),
            ("overridden route", "POST", "/api/overridden", "{}", {}, 500),
            ("overridden route, redirect", "GET", "/app/moved", "", {}, 302),
            ("preflight", "OPTIONS", "/api/auth/refresh", "", {"Origin": "https://app.vesko.test"}, 204),
            ("control: report", "POST", "/__test/report", '{"kind":"x"}', {}, 200),
            ("control: report that is no JSON", "POST", "/__test/report", "not json", {}, 200),
            ("control: page", "POST", "/__test/page", '{"path":"/p","html":"x"}', {}, 200),
            ("control: route that is no JSON", "POST", "/__test/route", "{", {}, 400),
            ("control: route without a path", "POST", "/__test/route", "{}", {}, 400),
            ("control: page whose path is no text", "POST", "/__test/page", '{"path":["/p"]}', {}, 400),
            ("control: requests", "GET", "/__test/requests", "", {}, 200),
            ("control: unknown", "GET", "/__test/none", "", {}, 404),
        ]
        conn = RawConnection(self.server.port)
        self.addCleanup(conn.close)
        replies = {}
        before = "nothing"
        for what, method, path, body, headers, status in cases:
            conn.send(method, path, body.encode(), headers)
            got, reply_headers, reply_body, raw = conn.reply(method)
            self.assertEqual(got, status, "%s (%s %s, after %s) was answered with\n%r"
                             % (what, method, path, before, raw))
            replies[what] = (reply_headers, reply_body)
            before = what

        conn.send("POST", "/__test/reset", b"{}", {"Connection": "close"})
        self.assertEqual(conn.reply("POST")[0], 200)
        self.assertEqual(conn.rest(), b"", "bytes after the last reply")

        headers, body = replies["hand-off"]
        self.assertEqual(body, b"")
        self.assertIn(("location", "/app/satellites?standalone=1"), headers)
        self.assertEqual([v for k, v in headers if k == "set-cookie"],
                         ["vk_session=%s; Secure; HttpOnly; SameSite=Lax; Path=/" % TICKET])
        self.assertIn(("location", "/"), replies["hand-off, foreign next"][0])
        self.assertEqual(replies["page set by the test"][1], b"<!doctype html><title>panel</title>")
        self.assertEqual(replies["page, HEAD"][1], b"")
        self.assertEqual(replies["page from the pages directory"][1], b"<!doctype html><title>file</title>")
        self.assertEqual(set(json.loads(replies["refresh"][1])), {"token", "refreshToken"})
        self.assertEqual(set(json.loads(replies["ticket"][1])), {"ticket"})

    def test_a_slow_body_is_still_one_reply(self):
        self.server.set_route("/api/slow", body={"ok": True}, delay_headers=0.1, delay_body=0.2)
        conn = RawConnection(self.server.port)
        self.addCleanup(conn.close)
        conn.send("POST", "/api/slow", b"{}")
        self.assertEqual(conn.reply("POST")[:3:2], (200, b'{"ok": true}'))
        conn.send("GET", "/__test/reports", headers={"Connection": "close"})
        self.assertEqual(conn.reply("GET")[0], 200)
        self.assertEqual(conn.rest(), b"")


if __name__ == "__main__":
    unittest.main(verbosity=2)
