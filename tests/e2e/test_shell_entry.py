"""The program entry of the real binary: the program name counts as an argument for the mode flags,
near-miss flags start the shell on the built-in panel address, and the WebKit environment defaults
reach WebKit's own processes."""
import os
import subprocess
import time

import harness


def children(pid):
    """Process ids whose parent is pid."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    if int(f.read().rsplit(")", 1)[1].split()[1]) == pid:
                        found.append(int(entry))
            except (OSError, ValueError):
                pass
    return found


def environ(pid):
    with open("/proc/%d/environ" % pid, "rb") as f:
        return dict(item.split(b"=", 1) for item in f.read().split(b"\0") if b"=" in item)


class ShellEntry(harness.ShellTestCase):
    def test_program_name_selects_a_mode(self):
        for argv0, line in (("--vesko-signin-state", "shared sign-in: signed out\n"),
                            ("--vesko-signout", "shared sign-in: signed out (no record)\n")):
            with self.subTest(argv0=argv0):
                p = subprocess.run([argv0], executable=harness.SHELL_BIN, env=self.shell_env(),
                                   stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
                self.assertEqual((p.returncode, p.stdout.decode()), (0, line), p.stderr.decode())

    def test_near_miss_flags_start_the_shell_on_the_built_in_address(self):
        self.server.set_page(harness.PANEL_PATH, harness.page(
            'report({kind: "loaded", href: location.href, panel: window.__VK_PANEL_URL});'))
        for flag in ("--VESKO-SIGNOUT", "--vesko-signout=1", "--vesko-signout ", "--vesko-signin-state "):
            with self.subTest(flag=flag):
                self.server.reset()
                self.server.set_page(harness.PANEL_PATH, harness.page(
                    'report({kind: "loaded", href: location.href, panel: window.__VK_PANEL_URL});'))
                shell = self.start_shell(flag, "https://app.vesko.test/app/second-position")
                r = self.wait_report("loaded")
                self.assertEqual(r["href"], harness.DEFAULT_PANEL_URL)
                self.assertEqual(r["panel"], harness.DEFAULT_PANEL_URL)
                self.assertEqual(self.server.requests("/app/second-position"), [])
                shell.stop()

    def test_webkit_defaults_are_set_only_when_absent(self):
        self.server.set_page(harness.PANEL_PATH, harness.loaded_page())
        env = self.shell_env()
        env.pop("WEBKIT_DISABLE_DMABUF_RENDERER", None)
        env["WEBKIT_DISABLE_COMPOSITING_MODE"] = ""
        shell = harness.Shell([], env, self.tmp)
        self.shells.append(shell)
        self.assert_shell_page(self.wait_report("loaded"), href=harness.DEFAULT_PANEL_URL)
        # WebKit's web and network processes are started with the shell's environment of that time.
        deadline = time.monotonic() + 10
        kids = []
        while not kids and time.monotonic() < deadline:
            kids = [k for k in children(shell.proc.pid) if b"WEBKIT_DISABLE_DMABUF_RENDERER" in environ(k)]
            time.sleep(0.1)
        self.assertTrue(kids, "no WebKit child process")
        for kid in kids:
            e = environ(kid)
            self.assertEqual(e[b"WEBKIT_DISABLE_DMABUF_RENDERER"], b"1")
            self.assertEqual(e[b"WEBKIT_DISABLE_COMPOSITING_MODE"], b"")


if __name__ == "__main__":
    harness.main()
