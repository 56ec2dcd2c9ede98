"""What the shell gives the pages of its main window: the init-script globals (top frame only), the
answers to permission requests, and the gate and ready commands with the own-page test."""
import harness

PERMISSIONS = r"""
const geo = () => new Promise((resolve) => navigator.geolocation.getCurrentPosition(
    () => resolve("position"), (e) => resolve(e.code === e.PERMISSION_DENIED ? "denied" : "allowed"),
    {timeout: 5000}));
const media = (constraints) => navigator.mediaDevices.getUserMedia(constraints).then(
    (stream) => { stream.getTracks().forEach((t) => t.stop()); return "allowed"; },
    (e) => e.name === "NotAllowedError" ? "denied" : "error " + e.name);
const result = {kind: "permissions", host: location.host};
result.geolocation = await geo();
result.camera = await media({video: true});
result.microphone = await media({audio: true});
result.notification = await Notification.requestPermission();
report(result);
"""


class ShellPages(harness.ShellTestCase):
    def test_globals_are_set_in_the_top_frame_only(self):
        probe = ('{panel: typeof window.__VK_PANEL_URL === "string" ? window.__VK_PANEL_URL : null,'
                 ' boot: typeof window.__VK_BOOT_LANG === "string" ? window.__VK_BOOT_LANG : null,'
                 ' desktop: window.__VESKO_DESKTOP__ === true,'
                 ' bridge: window.__VESKO_DESKTOP_BRIDGE_INSTALLED__ === true}')
        self.server.set_page(harness.PANEL_PATH, harness.page(
            'report(Object.assign({kind: "top"}, %s));' % probe,
            head='<iframe src="/app/frame"></iframe>'))
        self.server.set_page("/app/frame", harness.page('report(Object.assign({kind: "frame"}, %s));' % probe))
        for lang, boot in (("fa_IR.UTF-8", "fa"), ("C", ""), ("eng_US", "")):
            with self.subTest(lang=lang):
                self.server.reset()
                self.server.set_page(harness.PANEL_PATH, harness.page(
                    'report(Object.assign({kind: "top"}, %s));' % probe,
                    head='<iframe src="/app/frame"></iframe>'))
                self.server.set_page("/app/frame", harness.page('report(Object.assign({kind: "frame"}, %s));' % probe))
                shell = self.start_shell(env={"LANG": lang, "LC_ALL": "", "LC_MESSAGES": ""})
                top = self.wait_report("top")
                self.assertEqual(top["panel"], harness.DEFAULT_PANEL_URL)
                self.assertEqual(top["boot"], boot)
                self.assertTrue(top["desktop"])
                self.assertTrue(top["bridge"])
                frame = self.wait_report("frame")
                self.assertEqual((frame["panel"], frame["boot"], frame["desktop"], frame["bridge"]),
                                 (None, None, False, False))
                shell.stop()

    def test_panel_address_from_the_command_line_is_kept_as_typed(self):
        self.server.set_page("/app/elsewhere", harness.page(
            'report({kind: "top", panel: window.__VK_PANEL_URL, href: location.href});'))
        typed = "https://App.Vesko.Test/app/elsewhere?b=2&a=1"
        self.start_shell(typed)
        r = self.wait_report("top")
        self.assertEqual(r["panel"], typed)
        self.assertEqual(r["href"], "https://app.vesko.test/app/elsewhere?b=2&a=1")

    def test_permission_requests(self):
        self.server.set_page(harness.PANEL_PATH, harness.page(PERMISSIONS + r"""
await sleep(200);
location.href = "https://a.b.vesko.test/app/permissions";
"""))
        self.server.set_page("/app/permissions", harness.page(PERMISSIONS + r"""
if (location.host === "a.b.vesko.test") { await sleep(200); location.href = "https://evil.test/app/permissions"; }
"""))
        self.start_shell()
        panel = self.server.wait_report(lambda r: r.get("kind") == "permissions" and r["host"] == "app.vesko.test")
        # Location and camera/microphone are allowed on the panel host (the location itself is
        # unavailable here); notifications are denied.
        self.assertIn(panel["geolocation"], ("allowed", "position"))
        self.assertEqual(panel["camera"], "allowed")
        self.assertEqual(panel["microphone"], "allowed")
        self.assertEqual(panel["notification"], "denied")
        for host in ("a.b.vesko.test", "evil.test"):
            other = self.server.wait_report(lambda r: r.get("kind") == "permissions" and r["host"] == host)
            self.assertEqual((other["geolocation"], other["camera"], other["microphone"], other["notification"]),
                             ("denied", "denied", "denied", "denied"), host)

    def test_gate_and_ready_serve_the_own_page_only(self):
        calls = r"""
const gateOpen = await settle(invoke("vesko_gate_open"));
const gateShow = await settle(invoke("vesko_gate_show"));
const ready = await settle(invoke("vesko_app_ready"));
report({kind: "gate", host: location.host, gateOpen, gateShow, ready, visible: document.visibilityState});
"""
        self.server.set_page(harness.PANEL_PATH, harness.page(calls + r"""
await sleep(100);
location.href = "https://x.vesko.test/app/gate";
"""))
        self.server.set_page("/app/gate", harness.page(calls))
        self.start_shell()
        own = self.server.wait_report(lambda r: r.get("kind") == "gate" and r["host"] == "app.vesko.test")
        self.assertEqual((own["gateOpen"], own["gateShow"], own["ready"]), ({"ok": True, "value": None},) * 3)
        self.assertEqual(own["visible"], "visible")
        # A sub-domain of the platform is admitted by the access grant but is not the panel host.
        other = self.server.wait_report(lambda r: r.get("kind") == "gate" and r["host"] == "x.vesko.test")
        self.assertEqual(other["gateOpen"], {"ok": False, "error": "gate: not the application's own page"})
        self.assertEqual(other["gateShow"], {"ok": False, "error": "gate: not the application's own page"})
        self.assertEqual(other["ready"], {"ok": False, "error": "ready: not the application's own page"})

    def test_names_the_shell_does_not_serve(self):
        self.server.set_page(harness.PANEL_PATH, harness.page(r"""
const names = ["tts_Stop", "TTS_STOP", "tts_stop ", "rilo_devtools"];
const results = [];
for (const n of names) results.push(await settle(invoke(n)));
report({kind: "names", names, results});
"""))
        self.start_shell()
        r = self.wait_report("names")
        # The access grant refuses names it does not list before the handler sees them; a listed
        # name that the handler declines is answered as not found.
        expected = ["Command tts_Stop not allowed by ACL", "Command TTS_STOP not allowed by ACL",
                    "Command tts_stop  not allowed by ACL", "Command rilo_devtools not found"]
        self.assertEqual(r["results"], [{"ok": False, "error": e} for e in expected])


if __name__ == "__main__":
    harness.main()
