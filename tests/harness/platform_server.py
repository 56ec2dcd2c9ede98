#!/usr/bin/env python3
"""The platform stand-in for tests: an HTTPS (or plain HTTP) server on loopback that serves test pages
and the sign-in API, with per-test overrides, and records what it received.

In process:
    srv = PlatformServer(cert, key, port=443)      # tls=False for plain HTTP
    srv.start()
    srv.set_page("/app/satellites", "<script>...</script>")
    srv.set_route("/api/auth/refresh", status=401)
    srv.wait_report(lambda r: r.get("kind") == "ready")
    srv.requests()                                 # [{"method","path","query","headers","body"}]
    srv.stop()

As a program: platform_server.py --port 0 --cert C --key K [--pages DIR] prints "ready <port>".
"""
import argparse
import json
import os
import secrets
import socket
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def _token(prefix, n=24):
    return prefix + secrets.token_hex(n // 2)


class _State:
    def __init__(self, pages_dir):
        self.pages_dir = pages_dir
        self.cond = threading.Condition()
        self.reset()

    def reset(self):
        with self.cond:
            self.routes = {}
            self.pages = {}
            self.log = []
            self.reports_list = []
            self.cond.notify_all()


class _Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "VeskoTestPlatform/1"

    def log_message(self, *args):  # quiet
        pass

    @property
    def st(self):
        return self.server.state

    # --- plumbing -------------------------------------------------------------------------------
    def _body(self):
        n = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(n) if n > 0 else b""

    def _send(self, status, body=b"", ctype="application/json", headers=None, delay_body=0.0):
        if isinstance(body, (dict, list)):
            body = json.dumps(body).encode()
        elif isinstance(body, str):
            body = body.encode()
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Access-Control-Allow-Origin", "*")
        self.send_header("Cache-Control", "no-store")
        for k, v in (headers or {}).items():
            self.send_header(k, v)
        self.end_headers()
        self.wfile.flush()
        if delay_body:
            time.sleep(delay_body)
        if body and self.command != "HEAD":
            self.wfile.write(body)
        self.wfile.flush()

    def _record(self, path, query, body):
        entry = {
            "method": self.command,
            "path": path,
            "query": query,
            "headers": {k.lower(): v for k, v in self.headers.items()},
            "body": body.decode("utf-8", "replace"),
            "host": self.headers.get("Host", ""),
            "time": time.time(),
        }
        with self.st.cond:
            self.st.log.append(entry)
            self.st.cond.notify_all()

    # --- verbs ----------------------------------------------------------------------------------
    def do_OPTIONS(self):
        self._send(204, b"", headers={"Access-Control-Allow-Methods": "GET, POST, OPTIONS",
                                      "Access-Control-Allow-Headers": "*"})

    def do_GET(self):
        self._handle()

    def do_HEAD(self):
        self._handle()

    def do_POST(self):
        self._handle()

    def _handle(self):
        # Every branch gives the one reply to this request; it is sent here and nowhere else.
        parsed = urllib.parse.urlsplit(self.path)
        path, query = parsed.path, parsed.query
        body = self._body()
        if path.startswith("/__test/"):
            reply = self._control(path[len("/__test/"):], body)
        else:
            self._record(path, query, body)
            reply = self._route(path) or self._default_api(path, query, body) or self._page(path)
        self._send(**reply)

    @staticmethod
    def _reply(status, body=b"", ctype="application/json", headers=None, delay_body=0.0):
        return {"status": status, "body": body, "ctype": ctype, "headers": headers, "delay_body": delay_body}

    def _route(self, path):
        with self.st.cond:
            route = self.st.routes.get(path)
        if route is None:
            return None
        if route.get("delay_headers"):
            time.sleep(route["delay_headers"])
        payload = route["body_text"] if "body_text" in route else route.get("body", {})
        return self._reply(route.get("status", 200), payload, ctype=route.get("content_type", "application/json"),
                           headers=route.get("headers"), delay_body=route.get("delay_body", 0))

    def _control(self, what, body):
        ok = self._reply(200, {"ok": True})
        if what == "report":
            try:
                report = json.loads(body or b"null")
            except ValueError:
                report = {"raw": body.decode("utf-8", "replace")}
            if isinstance(report, dict):
                report["_received_at"] = time.time()
            with self.st.cond:
                self.st.reports_list.append(report)
                self.st.cond.notify_all()
            return ok
        if what == "requests":
            with self.st.cond:
                return self._reply(200, list(self.st.log))
        if what == "reports":
            with self.st.cond:
                return self._reply(200, list(self.st.reports_list))
        if what == "reset":
            self.st.reset()
            return ok
        if what in ("route", "page"):
            try:
                data = json.loads(body or b"{}")
            except ValueError:
                data = None
            if not isinstance(data, dict) or not isinstance(data.get("path"), str):
                return self._reply(400, {"error": "a JSON object with a path is expected"})
            with self.st.cond:
                (self.st.routes if what == "route" else self.st.pages)[data["path"]] = data
            return ok
        return self._reply(404, {"error": "unknown control"})

    def _default_api(self, path, query, body):
        if self.command != "POST" and path != "/api/sso/session":
            return None
        try:
            data = json.loads(body) if body else {}
        except ValueError:
            data = {}
        if path == "/api/auth/refresh":
            if not isinstance(data, dict) or not isinstance(data.get("refreshToken"), str):
                return self._reply(400, {"error": "bad request"})
            return self._reply(200, {"token": _token("acc-"), "refreshToken": _token("rt-", 32)})
        if path == "/api/sso/ticket":
            auth = self.headers.get("Authorization", "")
            if not auth.startswith("Bearer ") or not auth[7:].strip():
                return self._reply(401, {"error": "no token"})
            return self._reply(200, {"ticket": _token("tk-", 32)})
        if path == "/api/sso/client-session":
            if not isinstance(data, dict) or not isinstance(data.get("ticket"), str):
                return self._reply(400, {"error": "bad request"})
            return self._reply(200, {"user": {"id": "user-1"}, "token": _token("acc-"),
                                     "refreshToken": _token("rt-", 32)})
        if path == "/api/auth/logout":
            return self._reply(200, {"ok": True})
        if path == "/api/sso/session":
            q = urllib.parse.parse_qs(query)
            ticket = (q.get("ticket") or [""])[0]
            nxt = (q.get("next") or ["/"])[0]
            if not nxt.startswith("/") or nxt.startswith("//"):
                nxt = "/"
            return self._reply(302, b"", ctype="text/plain", headers={
                "Location": nxt,
                "Set-Cookie": "vk_session=%s; Secure; HttpOnly; SameSite=Lax; Path=/" % urllib.parse.quote(ticket)})
        return None

    def _page(self, path):
        with self.st.cond:
            page = self.st.pages.get(path)
        if page is not None:
            return self._reply(page.get("status", 200), page.get("html", ""), ctype="text/html; charset=utf-8",
                               headers=page.get("headers"))
        root = self.st.pages_dir
        if root:
            rel = os.path.normpath(path.lstrip("/")) if path != "/" else "index.html"
            if not rel.startswith(".."):
                for cand in (rel, rel + ".html", os.path.join(rel, "index.html")):
                    full = os.path.join(root, cand)
                    if os.path.isfile(full):
                        with open(full, "rb") as f:
                            ctype = "text/html; charset=utf-8" if full.endswith(".html") else "application/octet-stream"
                            if full.endswith(".js"):
                                ctype = "text/javascript"
                            return self._reply(200, f.read(), ctype=ctype)
        return self._reply(404, "<!doctype html><title>not found</title>", ctype="text/html")


class _Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, addr, state, tls_context):
        self.state = state
        self.tls_context = tls_context
        family = socket.AF_INET6 if ":" in addr[0] else socket.AF_INET
        self.address_family = family
        super().__init__(addr, _Handler)

    def get_request(self):
        sock, addr = self.socket.accept()
        if self.tls_context is not None:
            # The handshake happens in the connection's own thread, so a stalled client blocks no one.
            sock = self.tls_context.wrap_socket(sock, server_side=True, do_handshake_on_connect=False)
        return sock, addr

    def handle_error(self, request, client_address):  # a client that went away is no test failure
        if os.environ.get("VESKO_SERVER_DEBUG"):
            import traceback
            traceback.print_exc()


class PlatformServer:
    def __init__(self, cert=None, key=None, port=0, host="0.0.0.0", pages_dir=None, tls=True, state=None):
        ctx = None
        if tls:
            ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            ctx.load_cert_chain(cert, key)
        self.state = state or _State(pages_dir)
        self._srv = _Server((host, port), self.state, ctx)
        self.port = self._srv.server_address[1]
        self._thread = None

    def sibling(self, port, tls=True, cert=None, key=None, host="0.0.0.0"):
        """Another listener (another port or plain HTTP) sharing this server's pages, routes and records."""
        return PlatformServer(cert, key, port=port, host=host, tls=tls, state=self.state)

    def start(self):
        self._thread = threading.Thread(target=self._srv.serve_forever, daemon=True)
        self._thread.start()
        return self

    def stop(self):
        self._srv.shutdown()
        self._srv.server_close()

    def set_route(self, path, status=200, body=None, body_text=None, headers=None, delay_headers=0, delay_body=0,
                  content_type="application/json"):
        r = {"path": path, "status": status, "headers": headers or {}, "delay_headers": delay_headers,
             "delay_body": delay_body, "content_type": content_type}
        if body_text is not None:
            r["body_text"] = body_text
        else:
            r["body"] = {} if body is None else body
        with self.state.cond:
            self.state.routes[path] = r

    def set_page(self, path, html, headers=None, status=200):
        with self.state.cond:
            self.state.pages[path] = {"path": path, "html": html, "headers": headers or {}, "status": status}

    def requests(self, path=None):
        with self.state.cond:
            return [r for r in self.state.log if path is None or r["path"] == path]

    def reports(self):
        with self.state.cond:
            return list(self.state.reports_list)

    def reset(self):
        self.state.reset()

    def _wait(self, source, pred, timeout, what):
        deadline = time.monotonic() + timeout
        with self.state.cond:
            while True:
                for item in source():
                    if pred is None or pred(item):
                        return item
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError("no %s matched within %.1f s; have: %s" % (
                        what, timeout, json.dumps(source(), default=str)[:4000]))
                self.state.cond.wait(left)

    def wait_report(self, pred=None, timeout=30):
        return self._wait(lambda: self.state.reports_list, pred, timeout, "report")

    def wait_request(self, pred=None, timeout=30):
        return self._wait(lambda: self.state.log, pred, timeout, "request")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--pages")
    ap.add_argument("--plain", action="store_true", help="plain HTTP instead of HTTPS")
    a = ap.parse_args()
    srv = PlatformServer(a.cert, a.key, port=a.port, host=a.host, pages_dir=a.pages, tls=not a.plain)
    srv.start()
    print("ready %d" % srv.port, flush=True)
    try:
        while True:
            time.sleep(3600)
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
