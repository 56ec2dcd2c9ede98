"""The page's sign-in commands under load and while the keyring asks the person, in the real shell: many
sign-in commands waiting for a lock held elsewhere keep no other command waiting, and a showing unlock
prompt (gcr's prompter on the test display) neither freezes the window nor is waited for under the lock."""
import json
import os
import subprocess
import sys
import time

import harness

RECORD = {"v": 1, "user_id": "user-7", "refresh_token": "rt-stored-0123456789abcdef", "updated_at": 1}
PROMPTER = "/usr/libexec/gcr-prompter"
KEYRING_PASSWORD = "testpw"  # what tests/harness/keyring_session.sh made the login collection with
IN_FLIGHT = 32

# Runs the script the test publishes at /agent (one step at a time, by id) and reports what it gives.
AGENT_PAGE = harness.page(r"""
let last = null;
report({kind: 'loaded'});
for (;;) {
  try {
    const r = await fetch('/agent', {cache: 'no-store'});
    const step = r.ok ? JSON.parse(await r.text()) : {};
    if (step.id !== undefined && step.id !== last) {
      last = step.id;
      const value = await (async () => eval(step.js))();
      await report({kind: 'result', id: step.id, value});
    }
  } catch (e) {
    report({kind: 'exception', error: String(e && e.stack || e)});
  }
  await sleep(50);
}
""")

# Starts IN_FLIGHT sign-in commands at once, then, while they wait, window commands; gives each call's
# outcome and the times (ms since the start) at which it was answered.
LOAD_SCRIPT = r"""
(async () => {
  const t0 = performance.now();
  const timed = (cmd, args) => settle(invoke(cmd, args)).then((r) => Object.assign(r, {cmd, at: performance.now() - t0}));
  const names = ['vesko_signin_forget', 'vesko_signin_mint', 'vesko_signin_share', 'vesko_signin_forget_here'];
  const args = [{}, {access: 'acc'}, {ticket: 'tk-0123456789abcdef'}, {}];
  const signin = [];
  for (let i = 0; i < %d; i++) signin.push(timed(names[i %% 4], args[i %% 4]));
  await sleep(300);
  const others = [];
  for (let i = 0; i < 5; i++) others.push(await timed('vesko_window_ctl', {op: 'framed'}));
  return {signin: await Promise.all(signin), others};
})()
""" % IN_FLIGHT


class SigninUnderLoad(harness.ShellTestCase):
    def setUp(self):
        super().setUp()
        self.signin_dir = os.path.join(self.tmp, "signin")
        self.step = 0
        self.server.set_page(harness.PANEL_PATH, AGENT_PAGE)
        subprocess.run(["secret-tool", "clear", "service", "ir.vesko.desktop.signin", "username", "shared",
                        "target", "default"], timeout=10)

    def start(self):
        shell = self.start_shell(env={"VESKO_SIGNIN_DIR": self.signin_dir}, shared_signin=True)
        self.server.wait_report(lambda r: r.get("kind") == "loaded", timeout=30)
        return shell

    def run_js(self, js, timeout=40):
        self.step += 1
        step = self.step
        self.server.set_page("/agent", json.dumps({"id": step, "js": js}))
        return self.server.wait_report(lambda r: r.get("kind") == "result" and r.get("id") == step,
                                       timeout=timeout)["value"]

    def hold_lock(self, seconds):
        holder = subprocess.Popen([sys.executable, "-c", harness.LOCK_HOLDER, self.signin_dir, str(seconds)],
                                  stdout=subprocess.PIPE)
        self.addCleanup(lambda: (holder.kill(), holder.wait(5), holder.stdout.close()))
        self.assertEqual(holder.stdout.readline().strip(), b"held")
        return holder

    def test_sign_in_commands_waiting_for_the_lock_keep_no_other_command_waiting(self):
        shell = self.start()
        self.hold_lock(15)
        outcome = self.run_js(LOAD_SCRIPT, timeout=60)
        signin, others = outcome["signin"], outcome["others"]

        self.assertEqual([(r["cmd"], r["ok"], r.get("error")) for r in signin if r.get("error") != "busy"], [])
        first_signin_answer = min(r["at"] for r in signin)
        # Every window command was answered while all sign-in commands still waited for the lock.
        for r in others:
            self.assertEqual((r["ok"], r.get("value")), (True, None), r)
            self.assertLess(r["at"], first_signin_answer, outcome)
        # Each sign-in command answered at its own time-out, none behind others that held a worker.
        answered = sorted(r["at"] for r in signin)
        self.assertGreaterEqual(answered[0], 3000, answered)
        self.assertLess(answered[-1] - answered[0], 1500, answered)
        lines = [l for l in shell.stderr().splitlines() if l.startswith("[vesko-signin]")]
        self.assertEqual(len([l for l in lines if l.endswith(": busy")]), IN_FLIGHT, lines)

    # --- the unlock prompt ---------------------------------------------------------------------------

    def gdbus_secrets(self, path, method, *args):
        p = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.secrets", "--object-path", path,
                            "--method", method] + list(args), capture_output=True, text=True, timeout=10)
        self.assertEqual(p.returncode, 0, p.stderr)
        return p.stdout

    def default_collection(self):
        out = self.gdbus_secrets("/org/freedesktop/secrets", "org.freedesktop.Secret.Service.ReadAlias", "default")
        return out.split("'")[1]

    def collection_locked(self, collection):
        out = self.gdbus_secrets(collection, "org.freedesktop.DBus.Properties.Get",
                                 "org.freedesktop.Secret.Collection", "Locked")
        return "true" in out

    def prompt_windows(self):
        p = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "gcr-prompter"], capture_output=True,
                           text=True, timeout=10)
        return p.stdout.split()

    def answer_prompt(self):
        """Types the keyring's password into the showing prompt. The prompt is only ever answered by the
        person: a client that dismissed a showing prompt would make gnome-keyring 42.1 abort."""
        window = self.prompt_windows()[-1]
        subprocess.run(["xdotool", "windowfocus", "--sync", window], timeout=10)
        time.sleep(0.2)
        subprocess.run(["xdotool", "type", "--delay", "20", KEYRING_PASSWORD], timeout=10)
        subprocess.run(["xdotool", "key", "Return"], timeout=10)

    def wait_for(self, condition, timeout=20, what=""):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if condition():
                return
            time.sleep(0.05)
        self.fail("timed out waiting for " + what)

    def test_a_showing_unlock_prompt_freezes_nothing_and_holds_no_lock(self):
        self.secret_store(json.dumps(RECORD))
        shell = self.start()
        # The start-up hand-off has renewed the record's refresh token meanwhile.
        stored = json.loads(self.secret_lookup())
        collection = self.default_collection()
        prompter = subprocess.Popen([PROMPTER], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (prompter.terminate(), prompter.wait(5)))
        self.gdbus_secrets("/org/freedesktop/secrets", "org.freedesktop.Secret.Service.Lock", "['%s']" % collection)
        self.assertTrue(self.collection_locked(collection))

        # Answered on its own, so the page goes on with the next steps meanwhile.
        self.run_js("settle(invoke('vesko_signin_forget')).then((value) => report({kind: 'forget', value})), 0")
        try:
            self.wait_for(lambda: self.prompt_windows(), what="the unlock prompt")
            # The window answers at once: a locked vault reads as signed out, no second prompt is asked for.
            started = time.monotonic()
            self.assertEqual(self.run_js("settle(invoke('vesko_signin_state'))"),
                             {"ok": True, "value": {"signed_in": False}})
            self.assertLess(time.monotonic() - started, 2.5)
            # Nobody holds the lock while the person is asked: another application takes it and gives it back.
            self.assertFalse(os.path.exists(os.path.join(self.signin_dir, "device.lock")))
            holder = self.hold_lock(0)
            holder.wait(5)
            self.assertEqual(len(self.prompt_windows()), 1)
        finally:
            if self.prompt_windows():
                self.answer_prompt()
        forgotten = self.server.wait_report(lambda r: r.get("kind") == "forget", timeout=30)
        self.assertEqual(forgotten["value"], {"ok": True, "value": True})
        self.assertFalse(self.collection_locked(collection))
        self.assertIsNone(self.secret_lookup())
        self.assertEqual(self.server.requests("/api/auth/logout")[0]["body"],
                         '{"everywhere":true,"refreshToken":"%s"}' % stored["refresh_token"])
        self.assertIn("[vesko-signin] forget: record removed", shell.stderr())
        self.assertEqual(self.run_js("settle(invoke('vesko_signin_state'))"), {"ok": True, "value": {"signed_in": False}})


if __name__ == "__main__":
    harness.main()
