"""Start-up hand-off of the real shell: a stored shared record becomes a ticket hand-off, and every reason
for the page to sign in by itself, with what each leaves in the vault."""
import json
import os
import subprocess
import sys
import time
import urllib.parse

import harness

HANDOFF_LINE = "[vesko-signin] start: shared session \u2192 ticket hand-off"
PANEL_QUERY = "standalone=1&sv=1.0.0.12"
STORED = {"v": 1, "user_id": "user-7", "refresh_token": "rt-stored-0123456789abcdef", "updated_at": 1}
RENEWED_REFRESH = "rt-renewed-0123456789abcdef"
ACCESS = "acc-fixed-from-refresh"
TICKET = "tk-fixed-0123456789abcdef"

PANEL_PAGE = harness.loaded_page()
OTHER_PANEL = "https://app.vesko.test/app/other?x=1#top"


class StartupHandOff(harness.ShellTestCase):
    def setUp(self):
        super().setUp()
        self.signin_dir = os.path.join(self.tmp, "signin")
        self.server.set_page(harness.PANEL_PATH, PANEL_PAGE)
        subprocess.run(["secret-tool", "clear", "service", "ir.vesko.desktop.signin", "username", "shared",
                        "target", "default"], timeout=10)

    def start(self, *args, env=None, shared_signin=True):
        return self.start_shell(*args, env=dict({"VESKO_SIGNIN_DIR": self.signin_dir}, **(env or {})),
                                shared_signin=shared_signin)

    def panel_load(self, address=harness.DEFAULT_PANEL_URL):
        """The panel page as the user sees it (it ran on address, with the shell's globals), then the main
        window's request for it (what the web view asked for, cookies included)."""
        self.assert_shell_page(self.wait_report("loaded"), href=address, panel=address)
        path = urllib.parse.urlsplit(address).path
        return self.server.wait_request(lambda r: r["method"] == "GET" and r["path"] == path)

    @staticmethod
    def session_cookies(request):
        cookies = (c.strip() for c in request["headers"].get("cookie", "").split(";"))
        return [c for c in cookies if c.startswith("vk_session=")]

    def signin_lines(self, shell):
        return [line for line in shell.stderr().splitlines() if line.startswith("[vesko-signin]")]

    def stored_record(self):
        text = self.secret_lookup()
        return None if text is None else json.loads(text)

    def api_paths(self):
        return [r["path"] for r in self.server.requests() if r["path"].startswith("/api/")]

    def set_ok_routes(self):
        self.server.set_route("/api/auth/refresh", body={"token": ACCESS, "refreshToken": RENEWED_REFRESH})
        self.server.set_route("/api/sso/ticket", body={"ticket": TICKET})

    # --- the hand-off ---------------------------------------------------------------------------

    def test_stored_record_becomes_a_ticket_hand_off(self):
        self.secret_store(json.dumps(STORED))
        self.set_ok_routes()
        shell = self.start()
        panel = self.panel_load()
        self.assertEqual(panel["query"], PANEL_QUERY)
        # The hand-off page's session cookie came back with the panel request.
        self.assertEqual(self.session_cookies(panel), ["vk_session=" + TICKET])
        self.assertEqual(self.signin_lines(shell), [HANDOFF_LINE])
        self.assertEqual(len(HANDOFF_LINE[len("[vesko-signin] "):].encode()), 41)

        seen = [(r["method"], r["path"]) for r in self.server.requests()]
        self.assertEqual(seen[:4], [("POST", "/api/auth/refresh"), ("POST", "/api/sso/ticket"),
                                    ("GET", "/api/sso/session"), ("GET", harness.PANEL_PATH)])
        refresh, ticket, session, page = self.server.requests()[:4]
        self.assertEqual(json.loads(refresh["body"]), {"refreshToken": STORED["refresh_token"]})
        self.assertNotIn("authorization", refresh["headers"])
        self.assertTrue(refresh["headers"]["content-type"].startswith("application/json"))
        self.assertEqual(ticket["headers"]["authorization"], "Bearer " + ACCESS)
        self.assertEqual(session["host"], "app.vesko.test")
        self.assertEqual(session["query"],
                         "ticket=" + TICKET + "&next=" + urllib.parse.quote("/app/satellites?" + PANEL_QUERY, safe=""))
        self.assertEqual(page["query"], PANEL_QUERY)

        record = self.stored_record()
        self.assertEqual((record["v"], record["user_id"], record["refresh_token"]),
                         (1, STORED["user_id"], RENEWED_REFRESH))
        self.assertGreater(record["updated_at"], 1600000000000)
        self.assertFalse(os.path.exists(os.path.join(self.signin_dir, "device.lock")))
        for secret in (STORED["refresh_token"], RENEWED_REFRESH, ACCESS, TICKET):
            self.assertNotIn(secret, shell.stderr())

    def test_hand_off_goes_on_to_the_command_line_panel_address(self):
        self.secret_store(json.dumps(STORED))
        self.set_ok_routes()
        self.server.set_page("/app/other", PANEL_PAGE)
        shell = self.start(OTHER_PANEL)
        panel = self.panel_load(OTHER_PANEL)
        self.assertEqual(panel["query"], "x=1")
        self.assertEqual(self.session_cookies(panel), ["vk_session=" + TICKET])
        session = self.server.wait_request(lambda r: r["path"] == "/api/sso/session")
        self.assertEqual(session["query"], "ticket=" + TICKET + "&next=%2Fapp%2Fother%3Fx%3D1%23top")
        self.assertEqual(self.signin_lines(shell), [HANDOFF_LINE])

    def test_twenty_signed_in_starts_in_a_row_each_show_the_panel(self):
        # The platform's own replies at every step, and one cookie store across the starts.
        for start in range(20):
            with self.subTest(start=start):
                self.server.reset()
                self.server.set_page(harness.PANEL_PATH, PANEL_PAGE)
                self.secret_store(json.dumps(STORED))
                shell = self.start()
                try:
                    panel = self.panel_load()
                    (session,) = self.server.requests("/api/sso/session")
                    ticket = urllib.parse.parse_qs(session["query"])["ticket"][0]
                    self.assertEqual(self.session_cookies(panel), ["vk_session=" + ticket])
                    self.assertEqual(self.signin_lines(shell), [HANDOFF_LINE])
                finally:
                    shell.stop()

    def test_switched_off_opens_the_panel_without_touching_the_record(self):
        self.secret_store(json.dumps(STORED))
        for value in ("0", " 0\n"):
            with self.subTest(value=value):
                self.server.reset()
                self.server.set_page(harness.PANEL_PATH, PANEL_PAGE)
                shell = self.start(env={"VESKO_SHARED_SIGNIN": value})
                self.assertEqual(self.panel_load()["query"], PANEL_QUERY)
                self.assertEqual(self.signin_lines(shell), ["[vesko-signin] start: off"])
                self.assertEqual(self.api_paths(), [])
                self.assertFalse(os.path.exists(self.signin_dir))
                self.assertEqual(self.stored_record(), STORED)
                shell.stop()

    # --- own sign-in: each reason and what it leaves in the vault ------------------------------

    def own_signin(self, reason, env=None):
        shell = self.start(env=env)
        shell.wait_stderr("[vesko-signin] start: own sign-in (%s)" % reason)
        self.assertEqual(self.panel_load()["query"], PANEL_QUERY)
        self.assertEqual(self.signin_lines(shell), ["[vesko-signin] start: own sign-in (%s)" % reason])
        self.assertEqual(len(self.server.requests("/api/sso/session")), 0)
        self.assertFalse(os.path.exists(os.path.join(self.signin_dir, "device.lock")))
        return shell

    def test_reasons_and_the_vault_they_leave(self):
        cases = [
            # (name, stored secret, routes, reason, API calls, vault afterwards: "old", "renewed" or None)
            ("no entry", None, {}, "no-record", [], None),
            ("entry is no record", "not a record", {}, "no-record", [], "as stored"),
            ("refresh 401", json.dumps(STORED), {"/api/auth/refresh": dict(status=401)}, "refused",
             ["/api/auth/refresh"], None),
            ("refresh 403", json.dumps(STORED), {"/api/auth/refresh": dict(status=403)}, "refused",
             ["/api/auth/refresh"], None),
            ("refresh 500", json.dumps(STORED), {"/api/auth/refresh": dict(status=500)}, "offline",
             ["/api/auth/refresh"], "as stored"),
            ("refresh not json", json.dumps(STORED), {"/api/auth/refresh": dict(body_text="<html>")}, "offline",
             ["/api/auth/refresh"], "as stored"),
            ("refresh lacks refreshToken", json.dumps(STORED),
             {"/api/auth/refresh": dict(body={"token": ACCESS})}, "offline", ["/api/auth/refresh"], "as stored"),
            ("refresh token as a number", json.dumps(STORED),
             {"/api/auth/refresh": dict(body={"token": 5, "refreshToken": RENEWED_REFRESH})}, "offline",
             ["/api/auth/refresh"], "as stored"),
            ("renewed token of 15 characters", json.dumps(STORED),
             {"/api/auth/refresh": dict(body={"token": ACCESS, "refreshToken": "r" * 15})}, "no-vault",
             ["/api/auth/refresh"], "as stored"),
            ("ticket 403", json.dumps(STORED), {"/api/sso/ticket": dict(status=403)}, "refused",
             ["/api/auth/refresh", "/api/sso/ticket"], None),
            ("ticket 500", json.dumps(STORED), {"/api/sso/ticket": dict(status=500)}, "offline",
             ["/api/auth/refresh", "/api/sso/ticket"], "renewed"),
            ("ticket of 15 bytes", json.dumps(STORED), {"/api/sso/ticket": dict(body={"ticket": "t" * 15})},
             "offline", ["/api/auth/refresh", "/api/sso/ticket"], "renewed"),
            ("secret is not text", b"\xff\xfe{}", {}, "no-vault", [], "as stored"),
        ]
        for name, secret, routes, reason, calls, after in cases:
            with self.subTest(name):
                self.server.reset()
                self.server.set_page(harness.PANEL_PATH, PANEL_PAGE)
                self.set_ok_routes()
                for path, route in routes.items():
                    self.server.set_route(path, **route)
                subprocess.run(["secret-tool", "clear", "service", "ir.vesko.desktop.signin", "username",
                                "shared", "target", "default"], timeout=10)
                if secret is not None:
                    self.store_raw(secret)
                before = self.lookup_raw()
                shell = self.own_signin(reason)
                self.assertEqual(self.api_paths(), calls)
                if after is None:
                    self.assertIsNone(self.lookup_raw())
                elif after == "as stored":
                    self.assertEqual(self.lookup_raw(), before)
                else:
                    record = self.stored_record()
                    self.assertEqual((record["user_id"], record["refresh_token"]), (STORED["user_id"], RENEWED_REFRESH))
                for token in (STORED["refresh_token"], RENEWED_REFRESH, ACCESS):
                    self.assertNotIn(token, shell.stderr())
                shell.stop()

    def test_lock_held_by_another_process_gives_busy_after_the_wait(self):
        self.secret_store(json.dumps(STORED))
        holder = subprocess.Popen([sys.executable, "-c", harness.LOCK_HOLDER, self.signin_dir], stdout=subprocess.PIPE)
        try:
            self.assertEqual(holder.stdout.readline().strip(), b"held")
            started = time.monotonic()
            shell = self.start()
            shell.wait_stderr("[vesko-signin] start: own sign-in (busy)")
            self.assertGreaterEqual(time.monotonic() - started, 2.9)
            self.assertEqual(self.panel_load()["query"], PANEL_QUERY)
            self.assertEqual(self.api_paths(), [])
            self.assertEqual(self.stored_record(), STORED)
            # The other holder's lock is not ours to remove.
            self.assertTrue(os.path.exists(os.path.join(self.signin_dir, "device.lock")))
        finally:
            holder.kill()
            holder.wait(5)

    # --- raw vault access for secrets that are not records -----------------------------------------

    def store_raw(self, secret):
        data = secret if isinstance(secret, bytes) else secret.encode()
        subprocess.run(["secret-tool", "store", "--label=x", "service", "ir.vesko.desktop.signin", "username",
                        "shared", "target", "default"], input=data, check=True, timeout=10)

    def lookup_raw(self):
        p = subprocess.run(["secret-tool", "lookup", "service", "ir.vesko.desktop.signin", "username", "shared",
                            "target", "default"], capture_output=True, timeout=10)
        return p.stdout if p.returncode == 0 else None


if __name__ == "__main__":
    harness.main()
