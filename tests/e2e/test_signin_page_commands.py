"""The page's shared sign-in commands in the real shell: mint, share, state, forget and forget-here, from
the own page and from other admitted windows, with the platform stand-in and a real keyring."""
import json
import os
import subprocess
import sys
import time

import harness

RECORD = {"v": 1, "user_id": "user-7", "refresh_token": "rt-stored-0123456789abcdef", "updated_at": 1}
SESSION_REFRESH = "rt-session-0123456789abcdef"
MINTED_TICKET = "tk-minted-0123456789abcdef"
REACTION_LINE = "[vesko-signin] signed out elsewhere: clearing this app's cookies and showing the sign-in wall"

# A page that reports itself loaded, then runs the steps the test publishes at /agent/<channel>:
# {"id", "cmd", "args"} invokes a command, {"id", "js"} runs script; each result is reported once. The step
# standing when the page loads counts as done, so a page that a command reloaded does not run it again.
AGENT_PAGE = harness.page(r"""
const channel = new URLSearchParams(location.search).get('agent') || 'main';
const current = async () => {
  const r = await fetch('/agent/' + channel, {cache: 'no-store'});
  return r.ok ? JSON.parse(await r.text()) : {};
};
let last = (await current().catch(() => ({}))).id;
report(Object.assign({kind: 'loaded', channel, cookie: document.cookie, local: localStorage.getItem('vk-test')},
                     SELF_VIEW));
for (;;) {
  try {
    const step = await current();
    if (step.id !== undefined && step.id !== last) {
      last = step.id;
      const result = step.js !== undefined ? await settle((async () => eval(step.js))())
                                           : await settle(invoke(step.cmd, step.args));
      await report(Object.assign({kind: 'result', channel, id: step.id}, result));
    }
  } catch (e) {}
  await sleep(50);
}
""".replace("SELF_VIEW", harness.SELF_VIEW))


class PageSigninCommands(harness.ShellTestCase):
    def setUp(self):
        super().setUp()
        self.signin_dir = os.path.join(self.tmp, "signin")
        self.step = 0
        for path in (harness.PANEL_PATH, "/app/other", "/battle", "/agent-page"):
            self.server.set_page(path, AGENT_PAGE)
        self.clear_vault()

    # --- helpers --------------------------------------------------------------------------------

    def start(self, *args, env=None):
        shell = self.start_shell(*args, env=dict({"VESKO_SIGNIN_DIR": self.signin_dir}, **(env or {})),
                                 shared_signin=True)
        address = args[0] if args else harness.DEFAULT_PANEL_URL
        self.assert_shell_page(self.loaded("main"), href=address, panel=address)
        return shell

    def loaded(self, channel, href=None, after=0.0):
        return self.server.wait_report(lambda r: r.get("kind") == "loaded" and r.get("channel") == channel
                                       and r["_received_at"] > after and (href is None or r["href"] == href))

    def call(self, cmd, args=None, channel="main", js=None, wait=True):
        self.step += 1
        step = {"id": self.step, "js": js} if js is not None else {"id": self.step, "cmd": cmd, "args": args or {}}
        self.server.set_page("/agent/" + channel, json.dumps(step))
        if not wait:
            return self.step
        return self.server.wait_report(lambda r: r.get("kind") == "result" and r.get("channel") == channel
                                       and r.get("id") == self.step, timeout=40)

    def result_if_reported(self, step, channel="main"):
        """A step's result, when its report got out before the page went away."""
        for r in self.server.reports():
            if r.get("kind") == "result" and r.get("channel") == channel and r.get("id") == step:
                return r
        return None

    def assert_resolves(self, report, value):
        self.assertEqual((report["ok"], report.get("value")), (True, value), report)

    def assert_rejects(self, report, text):
        self.assertEqual((report["ok"], report.get("error")), (False, text), report)

    def clear_vault(self):
        subprocess.run(["secret-tool", "clear", "service", "ir.vesko.desktop.signin", "username", "shared",
                        "target", "default"], timeout=10)

    def stored_record(self):
        text = self.secret_lookup()
        return None if text is None else json.loads(text)

    def api_requests(self):
        return [r for r in self.server.requests() if r["path"].startswith("/api/")]

    def signin_lines(self, shell):
        return [line for line in shell.stderr().splitlines() if line.startswith("[vesko-signin]")]

    def marker(self):
        return harness.read_marker(self.signin_dir)

    def set_session_routes(self, user_id="user-9", **session):
        self.server.set_route("/api/sso/ticket", body={"ticket": MINTED_TICKET})
        body = {"user": {"id": user_id}, "token": "acc-session-1", "refreshToken": SESSION_REFRESH}
        body.update(session)
        self.server.set_route("/api/sso/client-session", body=body)

    def assert_no_secret_logged(self, shell, *secrets):
        for s in secrets + (SESSION_REFRESH, MINTED_TICKET, RECORD["refresh_token"], "acc-session-1"):
            self.assertNotIn(s, shell.stderr())

    # --- mint and share -------------------------------------------------------------------------

    def test_mint_turns_the_pages_token_into_the_shared_record(self):
        self.set_session_routes()
        shell = self.start()
        self.assert_resolves(self.call("vesko_signin_state"), {"signed_in": False})
        self.assert_resolves(self.call("vesko_signin_mint", {"access": "  page-access-token  "}), True)

        ticket, session = self.api_requests()
        self.assertEqual((ticket["method"], ticket["path"]), ("POST", "/api/sso/ticket"))
        # The token goes out exactly as the page sent it; trimming only decides emptiness.
        self.assertEqual(ticket["headers"]["authorization"], "Bearer   page-access-token  ")
        self.assertEqual(json.loads(ticket["body"]), {"panel": "rilo-desktop"})
        self.assertEqual(session["path"], "/api/sso/client-session")
        self.assertEqual(json.loads(session["body"]), {"ticket": MINTED_TICKET})

        record = self.stored_record()
        self.assertEqual((record["v"], record["user_id"], record["refresh_token"]), (1, "user-9", SESSION_REFRESH))
        self.assertFalse(os.path.exists(os.path.join(self.signin_dir, "device.lock")))
        self.assertIn("[vesko-signin] mint: shared record written", self.signin_lines(shell))
        self.assert_resolves(self.call("vesko_signin_state"), {"signed_in": True})
        self.assert_no_secret_logged(shell, "page-access-token")

    def test_share_adopts_the_pages_ticket(self):
        self.set_session_routes(user_id="user-3")
        shell = self.start()
        self.assert_resolves(self.call("vesko_signin_share", {"ticket": " tk-page-0123456789 "}), True)
        (session,) = self.api_requests()
        self.assertEqual(session["path"], "/api/sso/client-session")
        self.assertEqual(json.loads(session["body"]), {"ticket": " tk-page-0123456789 "})
        self.assertEqual(self.stored_record()["user_id"], "user-3")
        self.assertIn("[vesko-signin] adopt: shared record written", self.signin_lines(shell))
        self.assert_no_secret_logged(shell, "tk-page-0123456789")

    def test_failures_reach_the_page_as_short_codes(self):
        long_id = "u" * 65
        cases = [
            # (name, command, args, routes, rejection, log line or None, API paths called)
            ("blank access", "vesko_signin_mint", {"access": " \t\n"}, {}, "bad-token", "mint: bad-token", []),
            ("blank ticket", "vesko_signin_share", {"ticket": "\u3000"}, {}, "bad-ticket", "adopt: bad-ticket", []),
            ("missing ticket", "vesko_signin_share", {}, {},
             "invalid args `ticket` for command `vesko_signin_share`: command vesko_signin_share missing "
             "required key ticket", None, []),
            ("ticket refused", "vesko_signin_mint", {"access": "acc"}, {"/api/sso/ticket": dict(status=403)},
             "refused", "mint: refused", ["/api/sso/ticket"]),
            ("ticket unavailable", "vesko_signin_mint", {"access": "acc"}, {"/api/sso/ticket": dict(status=500)},
             "unavailable", "mint: unavailable", ["/api/sso/ticket"]),
            ("session lacks refreshToken", "vesko_signin_mint", {"access": "acc"},
             {"/api/sso/client-session": dict(body={"user": {"id": "user-1"}, "token": "t"})},
             "bad-reply", "mint: bad-reply", ["/api/sso/ticket", "/api/sso/client-session"]),
            ("user id of 65 characters", "vesko_signin_mint", {"access": "acc"},
             {"/api/sso/client-session": dict(body={"user": {"id": long_id}, "token": "t",
                                                    "refreshToken": SESSION_REFRESH})},
             "no-vault", "mint: no-vault", ["/api/sso/ticket", "/api/sso/client-session"]),
            ("share refused", "vesko_signin_share", {"ticket": "tk-0123456789abcdef"},
             {"/api/sso/client-session": dict(status=401)}, "refused", "adopt: refused", ["/api/sso/client-session"]),
            ("share not json", "vesko_signin_share", {"ticket": "tk-0123456789abcdef"},
             {"/api/sso/client-session": dict(body_text="nope")}, "bad-reply", "adopt: bad-reply",
             ["/api/sso/client-session"]),
        ]
        shell = self.start()
        for name, cmd, args, routes, rejection, line, calls in cases:
            with self.subTest(name):
                self.server.reset()
                for path in (harness.PANEL_PATH,):
                    self.server.set_page(path, AGENT_PAGE)
                self.set_session_routes()
                for path, route in routes.items():
                    self.server.set_route(path, **route)
                lines_before = len(self.signin_lines(shell))
                self.assert_rejects(self.call(cmd, args), rejection)
                self.assertEqual([r["path"] for r in self.api_requests()], calls)
                self.assertEqual(self.signin_lines(shell)[lines_before:],
                                 [] if line is None else ["[vesko-signin] " + line])
                self.assertIsNone(self.stored_record())
                self.assertFalse(os.path.exists(os.path.join(self.signin_dir, "device.lock")))
        self.assert_no_secret_logged(shell)

    def test_argument_of_the_wrong_type_is_the_frameworks_rejection(self):
        self.start()
        report = self.call("vesko_signin_mint", {"access": 5})
        self.assertFalse(report["ok"])
        self.assertTrue(report["error"].startswith("invalid args `access` for command `vesko_signin_mint`: "),
                        report)
        self.assertEqual(self.api_requests(), [])

    def test_mint_and_forget_wait_for_a_lock_held_elsewhere(self):
        self.set_session_routes()
        shell = self.start()
        self.secret_store(json.dumps(RECORD))
        holder = subprocess.Popen([sys.executable, "-c", harness.LOCK_HOLDER, self.signin_dir], stdout=subprocess.PIPE)
        try:
            self.assertEqual(holder.stdout.readline().strip(), b"held")
            self.assert_rejects(self.call("vesko_signin_mint", {"access": "acc"}), "busy")
            self.assert_rejects(self.call("vesko_signin_forget"), "busy")
            self.assertEqual(self.api_requests(), [])
            self.assertEqual(self.stored_record(), RECORD)
            lines = self.signin_lines(shell)
            self.assertIn("[vesko-signin] mint: busy", lines)
            self.assertIn("[vesko-signin] forget: busy", lines)
        finally:
            holder.kill()
            holder.wait(5)
            holder.stdout.close()

    # --- state ----------------------------------------------------------------------------------

    def test_state_tells_whether_a_valid_record_is_stored(self):
        self.start()
        for name, secret, signed_in in [("none", None, False), ("valid", json.dumps(RECORD), True),
                                        ("not a record", '{"v":2}', False),
                                        ("token too short", json.dumps(dict(RECORD, refresh_token="short")), False)]:
            with self.subTest(name):
                self.clear_vault()
                if secret is not None:
                    self.secret_store(secret)
                self.assert_resolves(self.call("vesko_signin_state"), {"signed_in": signed_in})

    # --- switched off ---------------------------------------------------------------------------

    def test_switched_off_commands_do_no_record_work(self):
        self.secret_store(json.dumps(RECORD))
        shell = self.start(env={"VESKO_SHARED_SIGNIN": "0"})
        self.assert_resolves(self.call("vesko_signin_mint", {"access": "acc"}), False)
        self.assert_resolves(self.call("vesko_signin_share", {"ticket": "tk-0123456789abcdef"}), False)
        self.assert_resolves(self.call("vesko_signin_state"), {"signed_in": False})
        self.assert_resolves(self.call("vesko_signin_forget"), False)
        self.assertEqual(self.api_requests(), [])
        self.assertEqual(self.stored_record(), RECORD)
        self.assertEqual(self.signin_lines(shell), ["[vesko-signin] start: off"])
        self.assertEqual(self.marker(), 0)

        # forget-here still clears this window and returns it to the built-in panel address.
        self.call(None, js="document.cookie = 'vk-off=1; Secure; Path=/'; localStorage.setItem('vk-test', 'off');")
        before = time.time()
        step = self.call("vesko_signin_forget_here", wait=False)
        page = self.loaded("main", href=harness.DEFAULT_PANEL_URL, after=before)
        self.assert_shell_page(page, href=harness.DEFAULT_PANEL_URL)
        result = self.result_if_reported(step)
        if result is not None:
            self.assert_resolves(result, False)
        self.assertNotIn("vk-off=1", page["cookie"])
        self.assertIsNone(page["local"])
        self.assertEqual(self.stored_record(), RECORD)
        self.assertEqual(self.api_requests(), [])

    # --- the own-page test ----------------------------------------------------------------------

    def test_other_windows_may_only_forget(self):
        shell = self.start()
        self.secret_store(json.dumps(RECORD))
        battle = "https://app.vesko.test/battle?agent=battle"
        self.assert_resolves(self.call("vesko_open_window", {"url": battle, "label": "vesko-battle-1"}), None)
        self.assert_shell_page(self.loaded("battle"), href=battle)
        for cmd, args in [("vesko_signin_mint", {"access": "acc"}), ("vesko_signin_share", {"ticket": "tk"}),
                          ("vesko_signin_state", {}), ("vesko_signin_forget_here", {})]:
            with self.subTest(cmd):
                self.assert_rejects(self.call(cmd, args, channel="battle"), "no")
        # The argument comes first, the own-page test after it.
        self.assert_rejects(self.call("vesko_signin_share", {}, channel="battle"),
                            "invalid args `ticket` for command `vesko_signin_share`: command vesko_signin_share "
                            "missing required key ticket")
        self.assertEqual(self.api_requests(), [])
        self.assertEqual(self.stored_record(), RECORD)

        self.assert_resolves(self.call("vesko_signin_forget", channel="battle"), True)
        (logout,) = self.api_requests()
        self.assertEqual(logout["path"], "/api/auth/logout")
        self.assertEqual(logout["body"], json.dumps({"everywhere": True, "refreshToken": RECORD["refresh_token"]},
                                                    separators=(",", ":")))
        self.assertIsNone(self.stored_record())
        first_marker = self.marker()
        self.assertGreater(first_marker, 0)
        self.assert_resolves(self.call("vesko_signin_forget", channel="battle"), False)
        self.assertGreater(self.marker(), first_marker)
        lines = self.signin_lines(shell)
        self.assertIn("[vesko-signin] forget: record removed", lines)
        self.assertIn("[vesko-signin] forget: no record", lines)
        self.assert_no_secret_logged(shell)

    def test_main_window_on_another_host_is_not_the_own_page(self):
        self.start()
        away = "https://sat.vesko.test/agent-page?agent=away"
        self.call(None, js="setTimeout(() => { location.href = '%s'; }, 300);" % away)
        self.assert_shell_page(self.loaded("away"), href=away)
        for cmd, args in [("vesko_signin_mint", {"access": "acc"}), ("vesko_signin_state", {}),
                          ("vesko_signin_forget_here", {})]:
            with self.subTest(cmd):
                self.assert_rejects(self.call(cmd, args, channel="away"), "no")
        self.assertEqual(self.api_requests(), [])

    # --- forget-here ----------------------------------------------------------------------------

    def test_forget_here_signs_out_clears_and_shows_the_built_in_panel(self):
        cli_panel = "https://app.vesko.test/app/other?agent=main"
        shell = self.start(cli_panel)
        self.secret_store(json.dumps(RECORD))
        self.call(None, js="document.cookie = 'vk-here=1; Secure; Path=/'; localStorage.setItem('vk-test', 'here');")
        before = time.time()
        step = self.call("vesko_signin_forget_here", wait=False)
        page = self.loaded("main", href=harness.DEFAULT_PANEL_URL, after=before)
        # The window's panel address stays the one it was started on.
        self.assert_shell_page(page, href=harness.DEFAULT_PANEL_URL, panel=cli_panel)
        result = self.result_if_reported(step)
        if result is not None:
            self.assert_resolves(result, True)
        self.assertNotIn("vk-here=1", page["cookie"])
        self.assertIsNone(page["local"])
        self.assertIsNone(self.stored_record())
        self.assertEqual([r["path"] for r in self.api_requests()], ["/api/auth/logout"])
        lines = self.signin_lines(shell)
        self.assertEqual(lines[-2:], ["[vesko-signin] forget: record removed",
                                      "[vesko-signin] forget: this app clears its cookies now"])
        # This process has already cleared itself: its own watcher stays quiet.
        time.sleep(3.5)
        self.assertNotIn(REACTION_LINE, shell.stderr())


if __name__ == "__main__":
    harness.main()
