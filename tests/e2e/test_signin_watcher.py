"""The signed-out watcher of the real shell: a sign-out made by another process (or by this application's
vesko_signin_forget) clears the running window's data and returns it to the panel address in effect; a
sign-out that happened before the start, forget-here, and a switched-off process cause no reaction."""
import json
import os
import subprocess
import time

import harness
from test_signin_page_commands import AGENT_PAGE, RECORD, REACTION_LINE

CLI_PANEL = "https://app.vesko.test/app/other?w=1"


class SignedOutWatcher(harness.ShellTestCase):
    def setUp(self):
        super().setUp()
        self.signin_dir = os.path.join(self.tmp, "signin")
        self.env = {"VESKO_SIGNIN_DIR": self.signin_dir}
        self.step = 0
        self.cookie = "vkw%d" % time.monotonic_ns()
        for path in (harness.PANEL_PATH, "/app/other"):
            self.server.set_page(path, AGENT_PAGE)
        subprocess.run(["secret-tool", "clear", "service", "ir.vesko.desktop.signin", "username", "shared",
                        "target", "default"], timeout=10)

    def start(self, *args, env=None):
        shell = self.start_shell(*args, env=dict(self.env, **(env or {})), shared_signin=True)
        self.panel = args[0] if args else harness.DEFAULT_PANEL_URL
        self.loaded(self.panel)
        return shell

    def loaded(self, href, after=0.0, timeout=30):
        """The main window's page, loaded on href after the given time, as it reported itself."""
        page = self.server.wait_report(lambda r: r.get("kind") == "loaded" and r["_received_at"] > after
                                       and r["href"] == href, timeout)
        self.assert_shell_page(page, href=href, panel=self.panel)
        return page

    def call(self, cmd, args=None, js=None):
        self.step += 1
        step = {"id": self.step, "js": js} if js is not None else {"id": self.step, "cmd": cmd, "args": args or {}}
        self.server.set_page("/agent/main", json.dumps(step))
        return self.server.wait_report(lambda r: r.get("kind") == "result" and r.get("id") == self.step)

    def mark_page(self):
        self.call(None, js="document.cookie = '%s=1; Secure; Path=/'; localStorage.setItem('vk-test', '%s');"
                  % (self.cookie, self.cookie))
        self.assertIn(self.cookie + "=1", self.call(None, js="document.cookie")["value"])

    def sign_out_elsewhere(self, expect="shared sign-in: signed out (no record)"):
        status, out, err = self.run_shell("--vesko-signout", env=self.env)
        self.assertEqual((status, out, err), (0, expect + "\n", ""))

    def assert_quiet(self, shell, seconds=3.5):
        time.sleep(seconds)
        self.assertNotIn(REACTION_LINE, shell.stderr())

    def test_sign_out_by_another_process_clears_and_returns_to_the_panel_in_effect(self):
        shell = self.start(CLI_PANEL)
        self.mark_page()
        self.secret_store(json.dumps(RECORD))
        signed_out_at = time.time()
        self.sign_out_elsewhere("shared sign-in: signed out (record removed)")
        shell.wait_stderr(REACTION_LINE, timeout=4)
        page = self.loaded(href=CLI_PANEL, after=signed_out_at)
        self.assertNotIn(self.cookie, page["cookie"])
        self.assertIsNone(page["local"])
        # Later checks see the same marker and do nothing more.
        time.sleep(3.2)
        self.assertEqual(shell.stderr().count(REACTION_LINE), 1)

        # A second sign-out is a newer marker: one more reaction.
        self.mark_page()
        again = time.time()
        self.sign_out_elsewhere()
        page = self.loaded(href=CLI_PANEL, after=again, timeout=6)
        self.assertNotIn(self.cookie, page["cookie"])
        self.assertEqual(shell.stderr().count(REACTION_LINE), 2)

    def test_forget_in_this_application_is_noticed_by_its_own_watcher(self):
        shell = self.start()
        self.secret_store(json.dumps(RECORD))
        self.mark_page()
        before = time.time()
        self.assertEqual(self.call("vesko_signin_forget")["value"], True)
        shell.wait_stderr(REACTION_LINE, timeout=4)
        page = self.loaded(href=harness.DEFAULT_PANEL_URL, after=before)
        self.assertNotIn(self.cookie, page["cookie"])

    def test_forget_here_is_not_noticed_by_its_own_watcher(self):
        shell = self.start()
        before = time.time()
        self.step += 1
        self.server.set_page("/agent/main", json.dumps({"id": self.step, "cmd": "vesko_signin_forget_here"}))
        self.loaded(href=harness.DEFAULT_PANEL_URL, after=before)
        self.assertIn("[vesko-signin] forget: this app clears its cookies now", shell.stderr())
        self.assert_quiet(shell)

    def test_sign_out_from_before_the_start_causes_no_reaction(self):
        os.makedirs(self.signin_dir, exist_ok=True)
        with open(os.path.join(self.signin_dir, "signed-out-at"), "w") as f:
            f.write("%d\n" % (time.time() * 1000 + 60000))  # even one that runs ahead of the clock
        shell = self.start()
        self.mark_page()
        self.assert_quiet(shell)
        self.assertIn(self.cookie, self.call(None, js="document.cookie")["value"])

    def test_marker_set_lower_by_hand_causes_no_reaction(self):
        shell = self.start()
        before = time.time()
        self.sign_out_elsewhere()
        shell.wait_stderr(REACTION_LINE, timeout=4)
        self.loaded(href=harness.DEFAULT_PANEL_URL, after=before)
        self.mark_page()
        with open(os.path.join(self.signin_dir, "signed-out-at"), "w") as f:
            f.write("5\n")
        self.assert_quiet_after_first(shell)

    def assert_quiet_after_first(self, shell, seconds=3.5):
        time.sleep(seconds)
        self.assertEqual(shell.stderr().count(REACTION_LINE), 1)
        self.assertIn(self.cookie, self.call(None, js="document.cookie")["value"])

    def test_switched_off_process_never_looks_at_the_marker(self):
        shell = self.start(env={"VESKO_SHARED_SIGNIN": "0"})
        self.mark_page()
        self.sign_out_elsewhere()
        self.assert_quiet(shell)
        self.assertIn(self.cookie, self.call(None, js="document.cookie")["value"])


if __name__ == "__main__":
    harness.main()
