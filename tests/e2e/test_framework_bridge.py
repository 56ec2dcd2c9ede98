"""The framework's invoke bridge in the real shell: refusals and unknown names, core commands, events,
the page world's view of the bridge, and sub-frames of other origins, which have no page API and no
other way to call; the web context keeps its data under the application identifier."""
import os

import harness

# A call made by hand, as a page script without the page API would make it; nothing takes it.
FORGED_CALL = r"""
const forged = () => new Promise((resolve) => {
  addEventListener('vesko:answer', (e) => resolve({answer: e.detail}), true);
  document.dispatchEvent(new CustomEvent('vesko:call', {cancelable: true,
    detail: JSON.stringify({id: 4242, cmd: 'vesko_app_ready', key: 'guessed', args: {}})}));
  setTimeout(() => resolve({timeout: true}), 1000);
});
"""

FRAME_PAGE = harness.page(FORGED_CALL + r"""
report({kind: 'frame', origin: location.origin, api: typeof window.__VESKO_SHELL__,
        handler: typeof window.webkit,
        forged: await forged()});
""")

TOP_PAGE = harness.page(FORGED_CALL + r"""
const got = [];
const unlisten = await window.__VESKO_SHELL__.event.listen('fw-test', (e) => got.push(e));
await window.__VESKO_SHELL__.event.emit('fw-test', {n: 1});
for (let i = 0; i < 100 && got.length < 1; i++) await sleep(20);
await unlisten();
await window.__VESKO_SHELL__.event.emit('fw-test', {n: 2});
await sleep(200);
report({kind: 'top',
        unknown: await settle(invoke('nope')),
        declined: await settle(invoke('rilo_devtools')),
        refused_core: await settle(invoke('plugin:window|set_size')),
        name: await settle(invoke('plugin:app|name')),
        windows: await settle(invoke('plugin:window|list_windows')),
        missing_arg: await settle(invoke('tts_speak', {})),
        events: got,
        handler: typeof window.webkit,
        forged: await forged()});
for (const src of ['https://sat.vesko.test/fw-frame', 'https://vesko.test/fw-frame']) {
  const f = document.createElement('iframe');
  f.src = src;
  document.body.appendChild(f);
}
""")


class FrameworkBridgeTest(harness.ShellTestCase):
    def test_bridge_from_the_panel_page_and_its_frames(self):
        self.server.set_page("/app/satellites", TOP_PAGE)
        self.server.set_page("/fw-frame", FRAME_PAGE)
        self.start_shell()
        top = self.wait_report("top")
        self.assertEqual(top["unknown"], {"ok": False, "error": "Command nope not allowed by ACL"})
        self.assertEqual(top["declined"], {"ok": False, "error": "Command rilo_devtools not found"})
        self.assertEqual(top["refused_core"],
                         {"ok": False, "error": "Command plugin:window|set_size not allowed by ACL"})
        self.assertEqual(top["name"], {"ok": True, "value": "Vesko-satellites"})
        self.assertEqual(top["windows"], {"ok": True, "value": ["main"]})
        self.assertEqual(top["missing_arg"], {"ok": False, "error":
                         "invalid args `text` for command `tts_speak`: command tts_speak missing required key text"})
        self.assertEqual(top["events"], [{"event": "fw-test", "payload": {"n": 1}}])
        self.assertEqual(top["handler"], "undefined")
        self.assertEqual(top["forged"], {"timeout": True})

        frames = {}
        for _ in range(2):
            r = self.server.wait_report(lambda r: r.get("kind") == "frame" and r["origin"] not in frames, 30)
            frames[r["origin"]] = r
        for origin in ("https://sat.vesko.test", "https://vesko.test"):
            frame = frames[origin]
            self.assertEqual(frame["api"], "undefined", origin)
            self.assertEqual(frame["handler"], "undefined", origin)
            self.assertEqual(frame["forged"], {"timeout": True}, origin)

    def test_web_data_lives_under_the_application_identifier(self):
        self.server.set_page("/app/satellites", harness.page(
            "localStorage.setItem('k', 'v'); report(Object.assign({kind: 'stored'}, %s));" % harness.SELF_VIEW))
        env = self.shell_env()
        data_home = env.get("XDG_DATA_HOME") or os.path.join(env["HOME"], ".local", "share")
        self.start_shell()
        self.assert_shell_page(self.wait_report("stored"), href=harness.DEFAULT_PANEL_URL)
        self.assertTrue(os.path.isdir(os.path.join(data_home, "io.vesko.desktop.satellites")))
        self.assertFalse(os.path.exists(os.path.join(data_home, "vesko-satellites")))


if __name__ == "__main__":
    harness.main()
