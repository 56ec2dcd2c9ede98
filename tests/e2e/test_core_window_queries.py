"""The window group's queries and the maximise toggle in the real shell, held against what the X
server and the window manager report, at scale 1 and 2 (GDK_SCALE): sizes and positions in physical
pixels, state flags, title, theme, monitors (also two RandR monitors of odd sizes), the pointer and the
X11 identifiers; the web view's place; the tray group's refusals."""
import os

import harness
import x11_probe as x

STEPS = r"""
const go = async (step) => { while (!(await fetch("/go/" + step, {cache: "no-store"})).ok) await sleep(100); };
const win = (cmd, args) => settle(invoke("plugin:window|" + cmd, args));
const QUERIES = ["list_windows", "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size",
  "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable", "is_maximizable",
  "is_minimizable", "is_closable", "is_visible", "is_enabled", "is_always_on_top", "title", "theme",
  "current_monitor", "primary_monitor", "available_monitors", "cursor_position", "native_window_id",
  "native_display_id"];
const all = async () => {
  const q = {};
  for (const c of QUERIES) q[c] = await win(c);
  q.webview_size = await settle(invoke("plugin:webview|webview_size"));
  q.webview_position = await settle(invoke("plugin:webview|webview_position"));
  q.css = [innerWidth, innerHeight, devicePixelRatio];
  return q;
};
"""

QUERY_PAGE = harness.page(STEPS + r"""
await go(1);
report({kind: "q1", q: await all(),
        point_in: await win("monitor_from_point", {x: 1919.5, y: 0}),
        point_out: await win("monitor_from_point", {x: 1920, y: 0}),
        point_bad: await win("monitor_from_point", {x: "left", y: 0}),
        point_missing: await win("monitor_from_point", {x: 3}),
        other: await win("title", {label: "nope"}),
        tray: await settle(invoke("plugin:tray|set_tooltip", {rid: 1, tooltip: "x"}))});
await go(2);
report({kind: "toggled", toggle: await win("internal_maximize_toggle")});
await go(3);
report({kind: "q2", q: await all()});
await go(4);
report({kind: "toggled2", toggle: await win("internal_maximize_toggle")});
await go(5);
report({kind: "q3", q: await all()});
""")

MONITOR_PAGE = harness.page(STEPS + r"""
await go(1);
report({kind: "monitors", all: await win("available_monitors"), primary: await win("primary_monitor"),
        current: await win("current_monitor"),
        at: [await win("monitor_from_point", {x: 0, y: 5}), await win("monitor_from_point", {x: 1, y: 1}),
             await win("monitor_from_point", {x: 1917, y: 1077}), await win("monitor_from_point", {x: 1918, y: 5})]});
""")

THEME_PAGE = harness.page('report({kind: "theme", theme: await settle(invoke("plugin:window|theme"))});')


def monitor(name, x0, y0, w, h, area, scale):
    return {"name": name, "position": {"x": x0, "y": y0}, "size": {"width": w, "height": h},
            "workArea": {"position": {"x": area[0], "y": area[1]}, "size": {"width": area[2], "height": area[3]}},
            "scaleFactor": scale}


class CoreWindowQueries(harness.ShellTestCase):
    def go(self, step):
        self.server.set_page("/go/%d" % step, "ok")

    def check_against_x(self, q, wid, scale):
        """Every query of one report against the X server's figures of the same moment."""
        ok = lambda v: {"ok": True, "value": v}
        inner = x.geometry(wid)
        outer = x.frame(wid)
        state = x.atoms(wid, "_NET_WM_STATE")
        allowed = x.atoms(wid, "_NET_WM_ALLOWED_ACTIONS")
        self.assertEqual(q["list_windows"], ok(["main"]))
        self.assertEqual(q["scale_factor"], ok(scale))
        self.assertEqual(q["inner_position"], ok({"x": inner[0], "y": inner[1]}))
        self.assertEqual(q["inner_size"], ok({"width": inner[2], "height": inner[3]}))
        self.assertEqual(q["outer_position"], ok({"x": outer[0], "y": outer[1]}))
        self.assertEqual(q["outer_size"], ok({"width": outer[2], "height": outer[3]}))
        self.assertEqual(q["is_maximized"], ok(x.MAXIMIZED <= state))
        self.assertEqual(q["is_fullscreen"], ok("_NET_WM_STATE_FULLSCREEN" in state))
        self.assertEqual(q["is_minimized"], ok("_NET_WM_STATE_HIDDEN" in state))
        self.assertEqual(q["is_always_on_top"], ok("_NET_WM_STATE_ABOVE" in state))
        self.assertEqual(q["is_focused"], ok(x.active_window() == wid))
        self.assertEqual(q["is_maximizable"],
                         ok({"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"} <= allowed))
        self.assertEqual(q["is_minimizable"], ok("_NET_WM_ACTION_MINIMIZE" in allowed))
        self.assertEqual(q["is_closable"], ok("_NET_WM_ACTION_CLOSE" in allowed))
        for flag in ("is_decorated", "is_resizable", "is_visible", "is_enabled"):
            self.assertEqual(q[flag], ok(True), flag)
        self.assertEqual(q["title"], ok(x.title(wid)))
        self.assertEqual(q["theme"], ok("light"))
        self.assertEqual(q["native_window_id"], ok(wid))
        self.assertEqual(q["native_display_id"], ok(x.display_name()))
        (_, mx, my, mw, mh, output), = x.monitors()
        # GDK names a monitor by its RandR output.
        screen = monitor(output, mx, my, mw, mh, x.work_area(), scale)
        self.assertEqual(q["available_monitors"], ok([screen]))
        self.assertEqual(q["current_monitor"], ok(screen))
        self.assertEqual(q["primary_monitor"], ok(screen))
        # The web view fills the window's client area in CSS pixels times the scale.
        css_w, css_h, dpr = q["css"]
        self.assertEqual(dpr, scale)
        self.assertEqual(q["webview_size"], ok({"width": css_w * scale, "height": css_h * scale}))
        self.assertEqual(q["webview_position"], ok({"x": 0, "y": 0}))
        self.assertLessEqual(inner[3] - css_h * scale, scale - 1)

    def test_queries_agree_with_x11_at_scale_1_and_2(self):
        for scale in (1, 2):
            with self.subTest(scale=scale):
                self.server.reset()
                self.server.set_page(harness.PANEL_PATH, QUERY_PAGE)
                shell = self.start_shell(env={"GDK_SCALE": str(scale)})
                wid = x.main_window(shell.proc.pid)
                x.wait_for(lambda: x.is_maximized(wid), "maximised window")
                x.xdotool("mousemove", 601, 333)
                self.go(1)
                r = self.wait_report("q1")
                self.check_against_x(r["q"], wid, scale)
                self.assertEqual(r["q"]["cursor_position"], {"ok": True, "value": {"x": 601, "y": 333}})
                self.assertEqual(r["point_in"]["value"]["name"], x.monitors()[0][5])
                self.assertEqual(r["point_out"], {"ok": True, "value": None})
                self.assertTrue(r["point_bad"]["error"].startswith(
                    "invalid args `x` for command `plugin:window|monitor_from_point`: invalid type: string"),
                    r["point_bad"])
                self.assertEqual(r["point_missing"]["error"], "invalid args `y` for command "
                                 "`plugin:window|monitor_from_point`: command plugin:window|monitor_from_point "
                                 "missing required key y")
                self.assertEqual(r["other"], {"ok": False, "error": "window not found"})
                self.assertEqual(r["tray"], {"ok": False,
                                             "error": "plugin:tray|set_tooltip: this application has no tray icons"})
                if scale == 2:
                    # The odd physical height is GDK's logical height times 2 plus one.
                    self.assertEqual(r["q"]["inner_size"]["value"]["height"], x.geometry(wid)[3])

                # The toggle unmaximises, then maximises again, as the window manager reports.
                self.go(2)
                self.assertEqual(self.wait_report("toggled")["toggle"], {"ok": True, "value": None})
                x.wait_for(lambda: not x.is_maximized(wid), "unmaximised window")
                self.go(3)
                self.check_against_x(self.wait_report("q2")["q"], wid, scale)
                self.go(4)
                self.wait_report("toggled2")
                x.wait_for(lambda: x.is_maximized(wid), "maximised window again")
                self.go(5)
                self.check_against_x(self.wait_report("q3")["q"], wid, scale)
                shell.stop()

    def test_a_monitor_of_odd_size_and_place(self):
        # GDK reports 958 x 538 at 0, 0 for it at scale 2; the physical figures are RandR's.
        x.run("xrandr", "--setmonitor", "odd", "1917/254x1077/286+1+1", "screen")
        try:
            self.assertEqual(x.monitors(), [("odd", 1, 1, 1917, 1077, "screen")])
            for scale in (1, 2):
                with self.subTest(scale=scale):
                    self.server.reset()
                    self.server.set_page(harness.PANEL_PATH, MONITOR_PAGE)
                    shell = self.start_shell(env={"GDK_SCALE": str(scale)})
                    wid = x.main_window(shell.proc.pid)
                    x.wait_for(lambda: x.is_maximized(wid), "maximised window")
                    self.go(1)
                    r = self.wait_report("monitors")
                    area = x.work_area()
                    clipped = (max(area[0], 1), max(area[1], 1))
                    clipped += (min(area[0] + area[2], 1918) - clipped[0], min(area[1] + area[3], 1078) - clipped[1])
                    odd = monitor("screen", 1, 1, 1917, 1077, clipped, scale)
                    self.assertEqual(r["all"], {"ok": True, "value": [odd]})
                    self.assertEqual(r["primary"], {"ok": True, "value": odd})
                    self.assertEqual(r["current"], {"ok": True, "value": odd})
                    self.assertEqual(r["at"], [{"ok": True, "value": v} for v in (None, odd, odd, None)])
                    shell.stop()
        finally:
            x.run("xrandr", "--delmonitor", "odd")

    def test_theme_follows_the_gtk_settings(self):
        dark_config = os.path.join(self.tmp, "dark-config")
        os.makedirs(os.path.join(dark_config, "gtk-3.0"))
        with open(os.path.join(dark_config, "gtk-3.0", "settings.ini"), "w") as f:
            f.write("[Settings]\ngtk-application-prefer-dark-theme=true\n")
        dark_name = os.path.join(self.tmp, "dark-name")
        os.makedirs(os.path.join(dark_name, "gtk-3.0"))
        with open(os.path.join(dark_name, "gtk-3.0", "settings.ini"), "w") as f:
            f.write("[Settings]\ngtk-theme-name=Adwaita-dark\n")
        for env, theme in (({}, "light"), ({"XDG_CONFIG_HOME": dark_config}, "dark"),
                           ({"XDG_CONFIG_HOME": dark_name}, "dark"), ({"GTK_THEME": "Adwaita:dark"}, "dark"),
                           ({"XDG_CONFIG_HOME": dark_config, "GTK_THEME": "Adwaita"}, "light")):
            with self.subTest(env=env):
                self.server.reset()
                self.server.set_page(harness.PANEL_PATH, THEME_PAGE)
                shell = self.start_shell(env=env)
                self.assertEqual(self.wait_report("theme")["theme"], {"ok": True, "value": theme})
                shell.stop()


if __name__ == "__main__":
    harness.main()
