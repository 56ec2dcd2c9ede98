"""--vesko-signin-state and --vesko-signout of the real program: their lines, streams and statuses, what the
sign-out does to the vault, the marker and the platform, with a Secret Service and (VESKO_TEST_NO_KEYRING=1)
without one."""
import json
import os
import signal
import subprocess
import sys
import time
import unittest

import harness

NO_KEYRING = os.environ.get("VESKO_TEST_NO_KEYRING") == "1"
RECORD = {"v": 1, "user_id": "user-7", "refresh_token": "rt-stored-0123456789abcdef", "updated_at": 1}
SIGNED_IN = "shared sign-in: signed in\n"
SIGNED_OUT = "shared sign-in: signed out\n"
REMOVED = "shared sign-in: signed out (record removed)\n"
NO_RECORD = "shared sign-in: signed out (no record)\n"


class CommandLineModes(harness.ShellTestCase):
    def setUp(self):
        super().setUp()
        self.signin_dir = os.path.join(self.tmp, "signin")
        if not NO_KEYRING:
            subprocess.run(["secret-tool", "clear", "service", "ir.vesko.desktop.signin", "username", "shared",
                            "target", "default"], timeout=10)

    def run_mode(self, *args, env=None):
        return self.run_shell(*args, env=dict({"VESKO_SIGNIN_DIR": self.signin_dir}, **(env or {})))

    def marker(self):
        return harness.read_marker(self.signin_dir)

    def api_paths(self):
        return [r["path"] for r in self.server.requests() if r["path"].startswith("/api/")]

    def stored(self):
        text = self.secret_lookup()
        return None if text is None else json.loads(text)


@unittest.skipIf(NO_KEYRING, "needs a Secret Service")
class WithSecretService(CommandLineModes):
    def test_state_reports_a_valid_record_whatever_the_switch_says(self):
        self.secret_store(json.dumps(RECORD))
        for switch in (None, "0", "1"):
            with self.subTest(switch=switch):
                env = {} if switch is None else {"VESKO_SHARED_SIGNIN": switch}
                self.assertEqual(self.run_mode("--vesko-signin-state", env=env), (0, SIGNED_IN, ""))
        self.assertEqual(self.api_paths(), [])
        self.assertEqual(self.stored(), RECORD)

    def test_state_reports_signed_out_for_no_record_and_for_an_invalid_one(self):
        for name, secret in [("none", None), ("not json", "garbage"), ("wrong version", json.dumps(dict(RECORD, v=2))),
                             ("bad user id", json.dumps(dict(RECORD, user_id="a.b")))]:
            with self.subTest(name):
                subprocess.run(["secret-tool", "clear", "service", "ir.vesko.desktop.signin", "username", "shared",
                                "target", "default"], timeout=10)
                if secret is not None:
                    self.secret_store(secret)
                self.assertEqual(self.run_mode("--vesko-signin-state"), (0, SIGNED_OUT, ""))

    def test_sign_out_revokes_removes_and_advances_the_marker(self):
        self.secret_store(json.dumps(RECORD))
        before = int(time.time() * 1000)
        self.assertEqual(self.run_mode("--vesko-signout", env={"VESKO_SHARED_SIGNIN": "0"}), (0, REMOVED, ""))
        (logout,) = self.server.requests("/api/auth/logout")
        self.assertEqual(logout["body"], '{"everywhere":true,"refreshToken":"%s"}' % RECORD["refresh_token"])
        self.assertTrue(logout["headers"]["content-type"].startswith("application/json"))
        self.assertNotIn("authorization", logout["headers"])
        self.assertIsNone(self.stored())
        self.assertGreaterEqual(self.marker(), before)
        self.assertFalse(os.path.exists(os.path.join(self.signin_dir, "device.lock")))

        # Nothing left: no request, but the marker still moves on.
        first = self.marker()
        self.assertEqual(self.run_mode("--vesko-signout"), (0, NO_RECORD, ""))
        self.assertEqual(len(self.server.requests("/api/auth/logout")), 1)
        self.assertGreater(self.marker(), first)
        self.assertEqual(self.run_mode("--vesko-signin-state"), (0, SIGNED_OUT, ""))

    def test_sign_out_does_not_depend_on_the_platform(self):
        self.secret_store(json.dumps(RECORD))
        self.server.set_route("/api/auth/logout", status=500)
        self.assertEqual(self.run_mode("--vesko-signout"), (0, REMOVED, ""))
        self.assertIsNone(self.stored())

    def test_sign_out_while_another_process_holds_the_lock_fails_busy(self):
        self.secret_store(json.dumps(RECORD))
        holder = subprocess.Popen([sys.executable, "-c", harness.LOCK_HOLDER, self.signin_dir], stdout=subprocess.PIPE)
        try:
            self.assertEqual(holder.stdout.readline().strip(), b"held")
            started = time.monotonic()
            self.assertEqual(self.run_mode("--vesko-signout"), (2, "", "shared sign-in: sign-out failed (busy)\n"))
            self.assertGreaterEqual(time.monotonic() - started, 2.9)
        finally:
            holder.kill()
            holder.wait(5)
            holder.stdout.close()
        self.assertEqual(self.stored(), RECORD)
        self.assertEqual(self.marker(), 0)
        self.assertEqual(self.api_paths(), [])

    def test_an_interrupted_sign_out_gives_the_lock_back(self):
        lock = os.path.join(self.signin_dir, "device.lock")
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                self.secret_store(json.dumps(RECORD))
                # The revocation keeps the sign-out under the lock long enough to interrupt it there.
                self.server.set_route("/api/auth/logout", delay_headers=20)
                p = subprocess.Popen([harness.SHELL_BIN, "--vesko-signout"], env=self.shell_env(
                    {"VESKO_SIGNIN_DIR": self.signin_dir}, True), stdin=subprocess.DEVNULL,
                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                try:
                    deadline = time.monotonic() + 10
                    while not self.server.requests("/api/auth/logout") and time.monotonic() < deadline:
                        time.sleep(0.02)
                    self.assertTrue(os.path.exists(lock))
                    p.send_signal(sig)
                    out, err = p.communicate(timeout=5)
                finally:
                    if p.poll() is None:
                        p.kill()
                        p.communicate()
                self.assertEqual((p.returncode, out, err), (-sig, b"", b""))
                self.assertFalse(os.path.exists(lock))
                # Interrupted before it removed anything: the record stays, the marker did not move.
                self.assertEqual(self.stored(), RECORD)
                self.assertEqual(self.marker(), 0)
                self.server.reset()

    def test_state_wins_when_both_options_are_given(self):
        self.secret_store(json.dumps(RECORD))
        for args in (("--vesko-signout", "--vesko-signin-state"), ("--vesko-signin-state", "--vesko-signout"),
                     ("https://app.vesko.test/app/other", "--vesko-signout", "x", "--vesko-signin-state")):
            with self.subTest(args=args):
                self.assertEqual(self.run_mode(*args), (0, SIGNED_IN, ""))
        self.assertEqual(self.stored(), RECORD)
        self.assertEqual(self.marker(), 0)
        self.assertEqual(self.api_paths(), [])

    def test_sign_out_option_anywhere_among_the_arguments(self):
        self.secret_store(json.dumps(RECORD))
        self.assertEqual(self.run_mode("https://app.vesko.test/app/other", "--vesko-signout"), (0, REMOVED, ""))


@unittest.skipUnless(NO_KEYRING, "runs on a bus without a Secret Service")
class WithoutSecretService(CommandLineModes):
    def test_state_reads_as_signed_out_without_complaint(self):
        self.assertEqual(self.run_mode("--vesko-signin-state"), (0, SIGNED_OUT, ""))

    def test_sign_out_fails_no_vault_and_leaves_marker_and_lock_alone(self):
        self.assertEqual(self.run_mode("--vesko-signout"), (2, "", "shared sign-in: sign-out failed (no-vault)\n"))
        self.assertEqual(self.marker(), 0)
        self.assertFalse(os.path.exists(os.path.join(self.signin_dir, "device.lock")))
        self.assertEqual(self.api_paths(), [])


if __name__ == "__main__":
    harness.main()
