"""Application events in the real shell at scale 2: the page registers listeners of its window's
events, the window system produces them (the window manager moves, resizes and focuses the window,
the maximise toggle changes its state), their figures are X11's, and a removed listener hears no more."""
import harness
import x11_probe as x

EVENTS = ["resize", "move", "state-change", "focus", "blur"]

PAGE = harness.page(r"""
const go = async (step) => { while (!(await fetch("/go/" + step, {cache: "no-store"})).ok) await sleep(100); };
const app = (cmd, args) => settle(invoke("plugin:app|" + cmd, args));
const got = [];
for (const e of EVENTS) await window.__VESKO_SHELL__.event.listen("app://" + e, (ev) => got.push([e, ev.payload]));
const ids = {};
for (const e of EVENTS) ids[e] = (await app("register_listener", {event: e})).value;
report({kind: "registered", ids, unknown: await app("register_listener", {event: "wheel"}),
        remove_unknown: await app("remove_listener", {event: "resize", id: 99999}),
        bundle: await app("bundle_type")});
const until = async (pred) => { for (let i = 0; i < 200 && !got.some(pred); i++) await sleep(50); };
const last = (name) => { const all = got.filter((g) => g[0] === name); return all.length ? all[all.length - 1][1] : null; };

await app("register_listener", {event: "resize"}).then((r) => app("remove_listener", {event: "resize", id: r.value}));
await settle(invoke("plugin:window|internal_maximize_toggle"));
await until((g) => g[0] === "state-change" && !g[1].maximized);
report({kind: "unmaximized", state: last("state-change")});
await go(1);
await until((g) => g[0] === "move" && g[1].x > 150);
await until((g) => g[0] === "resize" && g[1].width < 1500);
report({kind: "moved", move: last("move"), resize: last("resize")});
await go(2);
await until((g) => g[0] === "blur");
report({kind: "blurred", events: got.map((g) => g[0])});
await go(3);
await until((g) => g[0] === "focus");
const removed = await app("remove_listener", {event: "resize", id: ids.resize});
const resizes = got.filter((g) => g[0] === "resize").length;
report({kind: "focused", removed, resizes,
        removed_again: await app("remove_listener", {event: "resize", id: ids.resize})});
await go(4);
await until((g) => g[0] === "move" && g[1].x > 250);
report({kind: "after-remove", resizes: got.filter((g) => g[0] === "resize").length, move: last("move"),
        total: got.length});
""".replace("EVENTS", repr(EVENTS)))

OTHER = harness.page('report({kind: "other-open"});')


class CoreAppEvents(harness.ShellTestCase):
    def go(self, step):
        self.server.set_page("/go/%d" % step, "ok")

    def test_window_system_events_reach_the_page(self):
        self.server.set_page(harness.PANEL_PATH, PAGE)
        self.server.set_page("/app/other", OTHER)
        shell = self.start_shell(env={"GDK_SCALE": "2"})
        wid = x.main_window(shell.proc.pid)
        r = self.wait_report("registered")
        self.assertEqual(sorted(r["ids"]), sorted(EVENTS))
        self.assertEqual(len(set(r["ids"].values())), len(EVENTS))
        self.assertEqual(r["unknown"], {"ok": False, "error": "unknown application event `wheel` (known: focus, blur, "
                                        "resize, move, scale-change, theme-changed, state-change)"})
        self.assertEqual(r["remove_unknown"], {"ok": False,
                                               "error": "no listener 99999 of the application event `resize` in this page"})
        self.assertEqual(r["bundle"], {"ok": True, "value": None})

        self.assertEqual(self.wait_report("unmaximized")["state"],
                         {"maximized": False, "minimized": False, "fullscreen": False})
        x.wait_for(lambda: not x.is_maximized(wid), "unmaximised window")
        x.xdotool("windowmove", "--sync", wid, 201, 151)
        x.xdotool("windowsize", "--sync", wid, 1001, 801)
        self.go(1)
        r = self.wait_report("moved")
        gx, gy, gw, gh = x.geometry(wid)
        self.assertEqual(r["move"], {"x": gx, "y": gy})
        self.assertEqual(r["resize"], {"width": gw, "height": gh})
        # GTK asks for sizes in steps of the scale; the window manager takes the nearest.
        self.assertLessEqual(abs(gw - 1001) + abs(gh - 801), 2, (gw, gh))

        # Another window takes the focus; the main window gets it back.
        self.server.set_page("/go/2", "ok")
        shell2 = self.start_shell("https://app.vesko.test/app/other")
        other = x.main_window(shell2.proc.pid)
        x.xdotool("windowactivate", "--sync", other)
        self.assertIn("blur", self.wait_report("blurred")["events"])
        x.xdotool("windowactivate", "--sync", wid)
        self.go(3)
        r = self.wait_report("focused")
        self.assertEqual(r["removed"], {"ok": True, "value": None})
        self.assertEqual(r["removed_again"]["ok"], False)
        resizes_at_removal = r["resizes"]

        # Without a resize listener the page still hears moves, and no more resizes.
        x.xdotool("windowsize", "--sync", wid, 1101, 751)
        x.xdotool("windowmove", "--sync", wid, 301, 151)
        self.go(4)
        r = self.wait_report("after-remove")
        self.assertEqual(r["move"], dict(zip("xy", x.geometry(wid)[:2])))
        self.assertNotEqual(x.geometry(wid)[2:], (gw, gh))
        self.assertEqual(r["resizes"], resizes_at_removal)
        shell2.stop()


if __name__ == "__main__":
    harness.main()
