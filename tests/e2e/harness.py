"""Helpers for end-to-end tests of the real shell. Each test file runs inside tests/harness/e2e_sandbox.sh
(own network with the test hosts on 127.0.0.1, the test CA trusted, own X display, private keyring).

    class GateTest(harness.ShellTestCase):
        def test_ready(self):
            self.server.set_page("/app/satellites", harness.page('''
                report({kind: "ready", value: await invoke("vesko_app_ready")});
            '''))
            shell = self.start_shell()
            r = self.server.wait_report(lambda r: r.get("kind") == "ready")

    if __name__ == "__main__":
        harness.main()
"""
import json
import os
import signal
import subprocess
import tempfile
import time
import unittest

from platform_server import PlatformServer

PANEL_PATH = "/app/satellites"
DEFAULT_PANEL_URL = "https://app.vesko.test/app/satellites?standalone=1&sv=1.0.0.12"
SHELL_BIN = os.environ.get("VESKO_SHELL_BIN", "")
CA_DIR = os.environ.get("VESKO_TEST_CA_DIR", "")
BUILD_DIR = os.environ.get("VESKO_BUILD_DIR", "")

# Test pages: `invoke(cmd, args)` calls the shell; `report(obj)` posts a result to the test server;
# `settle(promise)` gives {ok, value} or {ok: false, error}. The body runs as an async function on load.
PAGE_PRELUDE = r"""
const report = (o) => fetch("/__test/report", {method: "POST", body: JSON.stringify(o), keepalive: true});
const invoke = (cmd, args) => window.__VESKO_SHELL__.core.invoke(cmd, args || {});
const settle = (p) => Promise.resolve(p).then((value) => ({ok: true, value}),
                                              (e) => ({ok: false, error: String(e && e.message || e)}));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
"""


# Holds device.lock in the directory argv[1] like another application would, until killed or argv[2]
# seconds (default 8) pass; prints "held" once it holds it. Run: [sys.executable, "-c", LOCK_HOLDER, dir].
LOCK_HOLDER = r"""
import os, sys, time
path = os.path.join(sys.argv[1], "device.lock")
os.makedirs(sys.argv[1], exist_ok=True)
fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o666)
os.write(fd, b"%d\n" % os.getpid())
os.close(fd)
print("held", flush=True)
try:
    time.sleep(float(sys.argv[2]) if len(sys.argv) > 2 else 8)
finally:
    os.unlink(path)
"""


def read_marker(signin_dir):
    """The sign-out marker's value in a sign-in directory; 0 when it is absent or not a number."""
    try:
        with open(os.path.join(signin_dir, "signed-out-at")) as f:
            return int(f.read().strip())
    except (OSError, ValueError):
        return 0


# What a page of a shell window reports of itself: where it is and the shell's globals it sees.
SELF_VIEW = r"""{href: location.href,
  panel: typeof window.__VK_PANEL_URL === "string" ? window.__VK_PANEL_URL : null,
  desktop: window.__VESKO_DESKTOP__ === true,
  bridge: window.__VESKO_DESKTOP_BRIDGE_INSTALLED__ === true}"""


def loaded_page(kind="loaded"):
    """A page that reports SELF_VIEW as {kind, ...} once its load event has fired."""
    return page("report(Object.assign({kind: %s}, %s));" % (json.dumps(kind), SELF_VIEW))


def page(body, head=""):
    """An HTML page that runs `body` (JavaScript, may use await) once loaded, reporting any exception."""
    return ("<!doctype html><html><head><meta charset=utf-8>%s<script>%s\n"
            "window.addEventListener('load', async () => { try {\n%s\n} catch (e) {"
            " report({kind: 'exception', error: String(e && e.stack || e)}); } });"
            "</script></head><body></body></html>") % (head, PAGE_PRELUDE, body)


class Shell:
    """One running vesko-satellites process; its standard output and error go to files."""

    def __init__(self, args, env, workdir):
        self.out_path = os.path.join(workdir, "stdout-%d.txt" % time.monotonic_ns())
        self.err_path = self.out_path.replace("stdout", "stderr")
        self._out = open(self.out_path, "wb")
        self._err = open(self.err_path, "wb")
        self.proc = subprocess.Popen([SHELL_BIN] + list(args), env=env, stdin=subprocess.DEVNULL,
                                     stdout=self._out, stderr=self._err, start_new_session=True)

    def stdout(self):
        with open(self.out_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def stderr(self):
        with open(self.err_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def wait_stderr(self, text, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if text in self.stderr():
                return
            if self.proc.poll() is not None and text not in self.stderr():
                break
            time.sleep(0.05)
        raise AssertionError("no %r on standard error; it holds:\n%s" % (text, self.stderr()))

    def wait_exit(self, timeout=20):
        return self.proc.wait(timeout)

    def stop(self):
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGTERM)
                self.proc.wait(5)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                try:
                    os.killpg(self.proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                self.proc.wait(5)
        self._out.close()
        self._err.close()


class ShellTestCase(unittest.TestCase):
    """Starts the platform stand-in once per file: https on 443 and 8443, plain http on 80, all hosts."""

    server = None

    @classmethod
    def setUpClass(cls):
        cert, key = os.path.join(CA_DIR, "server.pem"), os.path.join(CA_DIR, "server.key")
        cls.server = PlatformServer(cert, key, port=443).start()
        cls.server_8443 = cls.server.sibling(8443, cert=cert, key=key).start()
        cls.server_http = cls.server.sibling(80, tls=False).start()

    @classmethod
    def tearDownClass(cls):
        for s in (cls.server, cls.server_8443, cls.server_http):
            s.stop()

    def setUp(self):
        self.server.reset()
        self._tmp = tempfile.TemporaryDirectory(prefix="vesko-e2e-")
        self.tmp = self._tmp.name
        self.bin_dir = os.path.join(self.tmp, "bin")
        os.makedirs(self.bin_dir)
        self.shells = []

    def tearDown(self):
        for s in self.shells:
            s.stop()
        if self._failed():
            for s in self.shells:
                print("--- shell stderr ---\n" + s.stderr())
        self._tmp.cleanup()

    def _failed(self):
        # The result already holds this test's errors and failures (its sub-tests' as well) when
        # tearDown runs; the outcome's own success flag does not count errors.
        result = self._outcome.result
        return any(getattr(test, "test_case", test) is self for test, _ in result.errors + result.failures)

    def shell_env(self, extra=None, shared_signin=False):
        env = dict(os.environ)
        env["PATH"] = self.bin_dir + ":" + env.get("PATH", "/usr/bin:/bin")
        env["TMPDIR"] = self.tmp
        if not shared_signin:
            env["VESKO_SHARED_SIGNIN"] = "0"
        env.update(extra or {})
        return env

    def start_shell(self, *args, env=None, shared_signin=False):
        shell = Shell(args, self.shell_env(env, shared_signin), self.tmp)
        self.shells.append(shell)
        return shell

    def run_shell(self, *args, env=None, shared_signin=True, timeout=30):
        """Runs the program to its end (the command-line modes); gives (status, stdout, stderr)."""
        p = subprocess.run([SHELL_BIN] + list(args), env=self.shell_env(env, shared_signin),
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
        return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")

    def fake_tool(self, name, script):
        """An executable `name` on the shell's PATH, e.g. a recording spd-say."""
        path = os.path.join(self.bin_dir, name)
        with open(path, "w") as f:
            f.write("#!/bin/sh\n" + script + "\n")
        os.chmod(path, 0o755)
        return path

    def recording_tool(self, name):
        """A stand-in that appends its arguments, one JSON list a run, to a file; gives that file's path."""
        log = os.path.join(self.tmp, name + ".log")
        self.fake_tool(name, 'python3 -c \'import json,sys; open(sys.argv[1],"a").write(json.dumps(sys.argv[2:])+"\\n")\' '
                       '"%s" "$@"' % log)
        return log

    @staticmethod
    def read_runs(log, min_runs=0, timeout=10):
        deadline = time.monotonic() + timeout
        while True:
            runs = []
            if os.path.exists(log):
                with open(log) as f:
                    runs = [json.loads(line) for line in f if line.strip()]
            if len(runs) >= min_runs or time.monotonic() > deadline:
                return runs
            time.sleep(0.05)

    def wait_report(self, kind, timeout=30):
        return self.server.wait_report(lambda r: r.get("kind") == kind, timeout)

    def assert_shell_page(self, report, href, panel=DEFAULT_PANEL_URL):
        """A SELF_VIEW report: the page ran on href in a shell window whose panel address is panel."""
        self.assertEqual({k: report.get(k) for k in ("href", "panel", "desktop", "bridge")},
                         {"href": href, "panel": panel, "desktop": True, "bridge": True}, report)

    def secret_store(self, secret, label="vesko sign-in", extra=()):
        subprocess.run(["secret-tool", "store", "--label=" + label, "service", "ir.vesko.desktop.signin",
                        "username", "shared", "target", "default"] + list(extra),
                       input=secret.encode(), check=True, timeout=10)

    def secret_lookup(self):
        p = subprocess.run(["secret-tool", "lookup", "service", "ir.vesko.desktop.signin", "username", "shared",
                            "target", "default"], capture_output=True, timeout=10)
        return p.stdout.decode() if p.returncode == 0 else None


def main():
    unittest.main(verbosity=2)
