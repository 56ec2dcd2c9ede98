"""The main window and the window commands in the real shell: state and sizes as the X server and the
window manager see them, opened windows and a second program instance."""
import os
import re
import subprocess
import time

import harness

ENGLISH_TITLE = "Satellites & CubeSats"
PERSIAN_TITLE = "\u0645\u0627\u0647\u0648\u0627\u0631\u0647\u200c\u0647\u0627 \u0648 \u0631\u06cc\u0632\u0645\u0627\u0647\u0648\u0627\u0631\u0647"
OPENED_DEFAULT_TITLE = "\u0648\u0633\u06a9\u0648"

# Page helpers: wait for python's go-ahead (a page python sets at /go/<step>), wait for a size.
STEPS = r"""
const go = async (step) => { while (!(await fetch("/go/" + step, {cache: "no-store"})).ok) await sleep(100); };
const sizeIs = async (w, h) => {
  for (let i = 0; i < 60 && (innerWidth !== w || innerHeight !== h); i++) await sleep(50);
  return [innerWidth, innerHeight];
};
const ctl = (op, extra) => settle(invoke("vesko_window_ctl", Object.assign({op}, extra || {})));
"""


def x_windows():
    """{window id: properties} of the managed top-level windows."""
    out = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST"], capture_output=True, text=True).stdout
    windows = {}
    for wid in re.findall(r"0x[0-9a-f]+", out.split("#", 1)[-1]):
        props = subprocess.run(["xprop", "-id", wid, "_NET_WM_NAME", "_NET_WM_STATE", "_NET_FRAME_EXTENTS",
                                "_NET_WM_PID"], capture_output=True, text=True).stdout
        info = subprocess.run(["xwininfo", "-id", wid], capture_output=True, text=True).stdout
        name = re.search(r'_NET_WM_NAME\(UTF8_STRING\) = "(.*)"', props)
        state = re.search(r"_NET_WM_STATE\(ATOM\) =(.*)", props)
        frame = re.search(r"_NET_FRAME_EXTENTS\(CARDINAL\) = (.*)", props)
        pid = re.search(r"_NET_WM_PID\(CARDINAL\) = (\d+)", props)
        geometry = {k: int(v) for k, v in re.findall(r"(Width|Height|Absolute upper-left X|Absolute upper-left Y):\s+(-?\d+)", info)}
        windows[wid] = {
            "title": name.group(1) if name else None,
            "state": set(s.strip() for s in state.group(1).split(",") if s.strip()) if state else set(),
            "frame": [int(v) for v in frame.group(1).split(",")] if frame else None,
            "pid": int(pid.group(1)) if pid else None,
            "size": (geometry.get("Width"), geometry.get("Height")),
            "origin": (geometry.get("Absolute upper-left X"), geometry.get("Absolute upper-left Y")),
        }
    return windows


def wait_windows(pred, timeout=10):
    deadline = time.monotonic() + timeout
    while True:
        found = [w for w in x_windows().values() if pred(w)]
        if found or time.monotonic() > deadline:
            return found
        time.sleep(0.1)


def wait_window(pred, what, timeout=10):
    found = wait_windows(pred, timeout)
    if not found:
        raise AssertionError("no window %s; windows: %r" % (what, x_windows()))
    return found[0]


MAXIMIZED = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}
FULLSCREEN = "_NET_WM_STATE_FULLSCREEN"


class ShellWindows(harness.ShellTestCase):
    def go(self, step):
        self.server.set_page("/go/%s" % step, "ok")

    def main_window(self, pid, pred=lambda w: True, what="main"):
        return wait_window(lambda w: w["pid"] == pid and pred(w), what)

    def test_main_window_opens_maximised_and_visible_with_the_locale_title(self):
        state_page = harness.page('report(Object.assign({kind: "state", size: [innerWidth, innerHeight],'
                                  ' visibility: document.visibilityState}, %s));' % harness.SELF_VIEW)
        for env, title in (({"LANG": "en_US.UTF-8", "LC_ALL": "", "LANGUAGE": ""}, ENGLISH_TITLE),
                           ({"LANG": "fa_IR.UTF-8", "LC_ALL": "", "LANGUAGE": ""}, PERSIAN_TITLE),
                           ({"LANG": "fa_IR.UTF-8", "LC_ALL": "C", "LANGUAGE": ""}, ENGLISH_TITLE)):
            with self.subTest(env=env):
                self.server.reset()
                self.server.set_page(harness.PANEL_PATH, state_page)
                shell = self.start_shell(env=env)
                r = self.wait_report("state")
                self.assert_shell_page(r, href=harness.DEFAULT_PANEL_URL)
                self.assertEqual(r["visibility"], "visible")
                w = self.main_window(shell.proc.pid, lambda w: MAXIMIZED <= w["state"], "maximised")
                self.assertEqual(w["title"], title)
                self.assertGreater(w["size"][0], 1280)
                self.assertGreater(w["size"][1], 800)
                shell.stop()

    def test_window_ctl_ops_on_the_main_window(self):
        self.server.set_page(harness.PANEL_PATH, harness.page(STEPS + r"""
const unknown = [await ctl("Size"), await ctl(""), await ctl("toggle")];
const badWidth = await ctl("size", {width: "wide"});
const badWidthClose = await ctl("close", {width: "wide"});
const badOp = await settle(invoke("vesko_window_ctl", {op: 5}));
report({kind: "step1", unknown, badWidth, badWidthClose, badOp, size: [innerWidth, innerHeight]});
await go(1);
const size = await ctl("size");
report({kind: "step2", size, inner: await sizeIs(1280, 800)});
await go(2);
const max1 = await ctl("maximize"), max2 = await ctl("maximize");
await sleep(300);
report({kind: "step3", max1, max2, size: [innerWidth, innerHeight]});
await go(3);
const full = await ctl("fullscreen");
await sleep(300);
report({kind: "step4", full});
await go(4);
const small = await ctl("size", {width: 100, height: 100});
report({kind: "step5", small, inner: await sizeIs(480, 360)});
await go(5);
const frameless = await ctl("frameless");
await sleep(300);
report({kind: "step6", frameless});
await go(6);
const framed = await ctl("framed");
await sleep(300);
const front = await ctl("front");
report({kind: "step7", framed, front});
"""))
        shell = self.start_shell()
        pid = shell.proc.pid

        r = self.wait_report("step1")
        for result in r["unknown"]:
            self.assertEqual(result, {"ok": False, "error": "vesko_window_ctl: unknown op"})
        for key in ("badWidth", "badWidthClose"):
            self.assertFalse(r[key]["ok"])
            self.assertTrue(r[key]["error"].startswith("invalid args `width` for command `vesko_window_ctl`: "),
                            r[key]["error"])
        self.assertTrue(r["badOp"]["error"].startswith("invalid args `op` for command `vesko_window_ctl`: "))
        self.main_window(pid, lambda w: MAXIMIZED <= w["state"], "maximised at start")
        self.go(1)

        # "size" without sizes: 1280 x 800, no longer maximised, centred on the 1920 x 1080 screen.
        r = self.wait_report("step2")
        self.assertEqual(r["size"], {"ok": True, "value": None})
        self.assertEqual(r["inner"], [1280, 800])
        w = self.main_window(pid, lambda w: not (MAXIMIZED & w["state"]) and w["size"] == (1280, 800), "1280x800")
        centre = (w["origin"][0] + 640, w["origin"][1] + 400)
        self.assertLess(abs(centre[0] - 960), 40, w)
        self.assertLess(abs(centre[1] - 540), 40, w)
        self.go(2)

        # Maximise twice: still maximised, no toggle.
        r = self.wait_report("step3")
        self.assertEqual((r["max1"], r["max2"]), ({"ok": True, "value": None},) * 2)
        self.main_window(pid, lambda w: MAXIMIZED <= w["state"], "maximised again")
        self.go(3)

        r = self.wait_report("step4")
        self.assertEqual(r["full"], {"ok": True, "value": None})
        self.main_window(pid, lambda w: FULLSCREEN in w["state"], "full screen")
        self.go(4)

        # "size" leaves full screen; 100 x 100 is clamped to 320 x 240, and the main window's minimum
        # size of 480 x 360 holds it there.
        r = self.wait_report("step5")
        self.assertEqual(r["small"], {"ok": True, "value": None})
        self.assertEqual(r["inner"], [480, 360])
        self.main_window(pid, lambda w: FULLSCREEN not in w["state"] and not (MAXIMIZED & w["state"]) and
                         w["size"] == (480, 360), "480x360")
        self.go(5)

        r = self.wait_report("step6")
        self.assertEqual(r["frameless"], {"ok": True, "value": None})
        self.main_window(pid, lambda w: w["frame"] == [0, 0, 0, 0], "without frame")
        self.go(6)

        r = self.wait_report("step7")
        self.assertEqual(r["framed"], {"ok": True, "value": None})
        self.assertEqual(r["front"], {"ok": True, "value": None})
        self.main_window(pid, lambda w: w["frame"] is not None and sum(w["frame"]) > 0, "with frame")

    def test_open_window_labels_sizes_titles_and_init_script(self):
        cli_panel = "https://APP.vesko.test/app/satellites?from=cli"
        self.server.set_page(harness.PANEL_PATH, harness.page(STEPS + r"""
const open = (args) => settle(invoke("vesko_open_window", args));
const first = await open({url: "https://app.vesko.test/app/battle", label: "vesko-battle-1", title: "Battle",
                          width: 100, height: 100000});
await go(1);
const again = await open({url: "https://app.vesko.test/app/never-loaded", label: "vesko-battle-1"});
const mainAgain = await open({url: "https://app.vesko.test/app/never-loaded", label: "main"});
const refused = [await open({url: "http://app.vesko.test/app/battle"}),
                 await open({url: "https://evil.test/app/battle"}),
                 await open({url: "https://sat.vesko.test/app/battle"}),
                 await open({url: "/app/battle"}),
                 await open({url: "https://evil.test/x", label: "vesko-battle-1"})];
const port = await open({url: "https://app.vesko.test:8443/app/plain", label: "a b/c", width: 700, height: 500});
const plain = await open({url: "https://app.vesko.test/app/plain"});
const badWidth = await open({url: "https://app.vesko.test/app/plain", label: "x", width: "wide"});
report({kind: "main", panel: window.__VK_PANEL_URL, first, again, mainAgain, refused, port, plain, badWidth});
"""))
        self.server.set_page("/app/battle", harness.page(STEPS + r"""
report({kind: "battle", panel: window.__VK_PANEL_URL, hasBoot: "__VK_BOOT_LANG" in window,
        desktop: window.__VESKO_DESKTOP__ === true, inner: [innerWidth, innerHeight]});
await go("battle");
const gate = await settle(invoke("vesko_gate_show"));
const ready = await settle(invoke("vesko_app_ready"));
const small = await ctl("size", {width: 100, height: 100});
report({kind: "battle2", gate, ready, small, inner: await sizeIs(320, 240)});
await go("close");
await ctl("close");
"""))
        self.server.set_page("/app/plain", harness.page(
            'report({kind: "plain", panel: window.__VK_PANEL_URL, host: location.host,'
            ' call: await settle(invoke("vesko_app_ready"))});'))
        shell = self.start_shell(cli_panel)
        pid = shell.proc.pid

        r = self.wait_report("battle")
        self.assertEqual(r["panel"], harness.DEFAULT_PANEL_URL)
        self.assertFalse(r["hasBoot"])
        self.assertTrue(r["desktop"])
        self.assertEqual(r["inner"][0], 480)
        battle = wait_window(lambda w: w["pid"] == pid and w["title"] == "Battle", "titled Battle")
        self.assertEqual(battle["size"][0], 480)
        self.assertGreater(battle["size"][1], 800)  # asked for 4320; the window manager keeps it on the screen
        self.go(1)

        r = self.wait_report("main")
        self.assertEqual(r["panel"], cli_panel)
        self.assertEqual(r["first"], {"ok": True, "value": None})
        self.assertEqual(r["again"], {"ok": True, "value": None})
        self.assertEqual(r["mainAgain"], {"ok": True, "value": None})
        self.assertEqual(r["refused"][:3], [{"ok": False, "error": "vesko_open_window: foreign host refused"}] * 3)
        self.assertEqual(r["refused"][3], {"ok": False, "error": "vesko_open_window: bad address"})
        self.assertEqual(r["refused"][4], {"ok": False, "error": "vesko_open_window: foreign host refused"})
        self.assertEqual(r["port"], {"ok": True, "value": None})
        self.assertEqual(r["plain"], {"ok": True, "value": None})
        self.assertTrue(r["badWidth"]["error"].startswith("invalid args `width` for command `vesko_open_window`: "))
        self.assertEqual(self.server.requests("/app/never-loaded"), [])

        # Windows with the default label "vesko-game" and the label "abc" are admitted by no window
        # pattern of the access grant: their pages' calls are refused.
        plains = []
        deadline = time.monotonic() + 20
        while len(plains) < 2 and time.monotonic() < deadline:
            plains = [x for x in self.server.reports() if x.get("kind") == "plain"]
            time.sleep(0.1)
        self.assertEqual(len(plains), 2, plains)
        for p in plains:
            self.assertEqual(p["panel"], harness.DEFAULT_PANEL_URL)
            self.assertFalse(p["call"]["ok"])
            self.assertIn("not allowed", p["call"]["error"])
        self.assertEqual(sorted(p["host"] for p in plains), ["app.vesko.test", "app.vesko.test:8443"])
        titled = wait_windows(lambda w: w["pid"] == pid and w["title"] == OPENED_DEFAULT_TITLE)
        self.assertEqual(len(titled), 2, x_windows())
        self.assertIn((700, 500), [w["size"] for w in titled])
        self.assertIn((1280, 800), [w["size"] for w in titled])
        self.go("battle")

        # The opened window is no own page; its own size bounds are 320 x 240.
        r = self.wait_report("battle2")
        self.assertEqual(r["gate"], {"ok": False, "error": "gate: not the application's own page"})
        self.assertEqual(r["ready"], {"ok": False, "error": "ready: not the application's own page"})
        self.assertEqual(r["small"], {"ok": True, "value": None})
        self.assertEqual(r["inner"], [320, 240])
        self.go("close")
        deadline = time.monotonic() + 10
        while any(w["title"] == "Battle" for w in x_windows().values()) and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertFalse(any(w["title"] == "Battle" for w in x_windows().values()))
        self.assertEqual(shell.proc.poll(), None)

    def test_open_app_window_starts_a_second_instance(self):
        self.server.set_page(harness.PANEL_PATH, harness.page(r"""
const app = (url) => settle(invoke("vesko_open_app_window", {url}));
const refused = [await app("http://app.vesko.test/app/second"), await app("https://evil.test/app/second"),
                 await app("app/second")];
const missing = await settle(invoke("vesko_open_app_window", {}));
const started = await app("https://APP.vesko.test/app/second?x=1");
report({kind: "main", refused, missing, started});
"""))
        self.server.set_page("/app/second", harness.page(
            'report({kind: "second", panel: window.__VK_PANEL_URL, gate: await settle(invoke("vesko_gate_show"))});'))
        shell = self.start_shell()
        r = self.wait_report("main")
        self.assertEqual(r["refused"], [{"ok": False, "error": "foreign host refused"}] * 2 +
                         [{"ok": False, "error": "bad address"}])
        self.assertTrue(r["missing"]["error"].startswith("invalid args `url` for command `vesko_open_app_window`: "))
        self.assertEqual(r["started"], {"ok": True, "value": None})

        # The new instance runs on the address in its serialized form, with its own main window.
        second = self.wait_report("second")
        self.assertEqual(second["panel"], "https://app.vesko.test/app/second?x=1")
        self.assertEqual(second["gate"], {"ok": True, "value": None})
        others = wait_windows(lambda w: w["pid"] not in (None, shell.proc.pid))
        self.assertEqual(len(others), 1, x_windows())
        other_pid = others[0]["pid"]

        # It is not this process's child, and no child of this process is left as a zombie.
        with open("/proc/%d/stat" % other_pid) as f:
            parent = int(f.read().rsplit(")", 1)[1].split()[1])
        self.assertNotEqual(parent, shell.proc.pid)
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/stat" % entry) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[1]) == shell.proc.pid:
                self.assertNotEqual(fields[0], "Z", "zombie child %s" % entry)
        os.kill(other_pid, 15)


if __name__ == "__main__":
    harness.main()
