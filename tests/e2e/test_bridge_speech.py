"""The speech bridge of the real shell: panel pages post "vesko.tts.*" messages to window.parent and the
shell speaks through a recording spd-say on its PATH (the real `which` finds it)."""
import harness

BRIDGE_GLOBALS = ["__VK_PANEL_URL", "__VK_BOOT_LANG", "__VESKO_DESKTOP__", "__VESKO_DESKTOP_BRIDGE_INSTALLED__",
                  "__VK_SCOPE_GUARD__", "__vkScopeTarget"]

# Shared by the pages below: pongs received, and a wait for the first one.
PONG_HELPERS = r"""
const pongs = [];
addEventListener("message", (e) => {
  if (e.data && e.data.type === "vesko.tts.pong") pongs.push({origin: e.origin, fromTop: e.source === window.top});
});
const waitForPong = async (ms) => {
  for (let waited = 0; pongs.length === 0 && waited < ms; waited += 50) await sleep(50);
  return pongs.length > 0;
};
const tell = (data) => window.parent.postMessage(data, "*");
"""

SPEAKING_PANEL = PONG_HELPERS + r"""
tell({type: "vesko.tts.ping"});
await waitForPong(5000);
const messages = [
  {type: "vesko.tts.speak", text: "  سلام دنیا \n", rate: 1.5},
  {type: "vesko.tts.speak", text: "-dash", lang: "en_US", rate: 9},
  {type: "vesko.tts.speak", text: "a".repeat(1000), lang: ""},
  {type: "vesko.tts.speak", text: "x" + "😀".repeat(300)},
  {type: "vesko.tts.speak", text: " \n\t "},
  {type: "vesko.tts.stop"},
];
for (const m of messages) { tell(m); await sleep(400); }
const globals = {};
for (const name of %s) globals[name] = typeof window[name] === "function" ? "function" : window[name];
await report({kind: "panel", pongs, globals});
""" % BRIDGE_GLOBALS

# A frame that speaks to the panel once the panel's probe is done.
FRAME = PONG_HELPERS + r"""
await new Promise((resolve) => addEventListener("message", (e) => { if (e.data === "go") resolve(); }));
tell({type: "vesko.tts.ping"});
tell({type: "vesko.tts.speak", text: "from " + location.host});
tell({type: "vesko.tts.stop"});
await waitForPong(2000);
await report({kind: "frame", host: location.host, pongs});
"""

FRAMED_PANEL = PONG_HELPERS + r"""
tell({type: "vesko.tts.ping"});
const probed = await waitForPong(5000);
for (const url of ["https://evil.test/frame", "https://a.b.vesko.test/frame"]) {
  const frame = document.createElement("iframe");
  await new Promise((resolve) => { frame.onload = resolve; frame.src = url; document.body.appendChild(frame); });
  frame.contentWindow.postMessage("go", "*");
}
await report({kind: "panel", probed});
"""

# The sub-frame looks for the shell's globals and pings itself: without a bridge nobody answers.
SUB_FRAME = PONG_HELPERS + r"""
window.postMessage({type: "vesko.tts.ping"}, "*");
await waitForPong(1500);
await report({kind: "sub", present: %s.filter((n) => n in window), pongs});
""" % BRIDGE_GLOBALS

SUB_FRAME_PANEL = r"""
const frame = document.createElement("iframe");
frame.src = "/sub";
document.body.appendChild(frame);
"""

SILENT_PANEL = PONG_HELPERS + r"""
tell({type: "vesko.tts.ping"});
const first = await waitForPong(2000);
tell({type: "vesko.tts.speak", text: "hello"});
tell({type: "vesko.tts.ping"});
const second = await waitForPong(1000);
await report({kind: "panel", first, second});
"""


class SpeechBridge(harness.ShellTestCase):
    def test_panel_messages_are_spoken_cut_trimmed_and_with_defaults(self):
        log = self.recording_tool("spd-say")
        self.server.set_page(harness.PANEL_PATH, harness.page(SPEAKING_PANEL))
        self.start_shell()
        r = self.wait_report("panel")
        self.assertEqual(r["pongs"], [{"origin": "https://app.vesko.test", "fromTop": True}])
        self.assertEqual(r["globals"]["__VK_PANEL_URL"], harness.DEFAULT_PANEL_URL)
        self.assertIsInstance(r["globals"]["__VK_BOOT_LANG"], str)
        for flag in ("__VESKO_DESKTOP__", "__VESKO_DESKTOP_BRIDGE_INSTALLED__", "__VK_SCOPE_GUARD__"):
            self.assertIs(r["globals"][flag], True, flag)
        self.assertEqual(r["globals"]["__vkScopeTarget"], "function")
        expected = [
            ["-C"], ["-r", "50", "-l", "fa", "--", "سلام دنیا"],
            ["-C"], ["-r", "0", "-l", "en", "--", "-dash"],
            ["-C"], ["-r", "0", "-l", "", "--", "a" * 400],
            # 400 code units would end inside a surrogate pair: the pair stays out.
            ["-C"], ["-r", "0", "-l", "fa", "--", "x" + "😀" * 199],
            ["-C"],  # the stop message
        ]
        runs = self.read_runs(log, min_runs=len(expected))
        self.assertEqual(sorted(runs), sorted(expected))

    def test_frames_of_other_sites_are_ignored(self):
        log = self.recording_tool("spd-say")
        self.server.set_page(harness.PANEL_PATH, harness.page(FRAMED_PANEL))
        self.server.set_page("/frame", harness.page(FRAME))
        self.start_shell()
        self.assertTrue(self.wait_report("panel")["probed"])
        frames = {}
        for _ in range(2):
            r = self.server.wait_report(lambda r: r.get("kind") == "frame" and r["host"] not in frames)
            frames[r["host"]] = r["pongs"]
        self.assertEqual(frames, {"evil.test": [], "a.b.vesko.test": [{"origin": "https://app.vesko.test",
                                                                        "fromTop": True}]})
        runs = self.read_runs(log, min_runs=3)
        self.assertEqual(sorted(runs), sorted([["-C"], ["-r", "0", "-l", "fa", "--", "from a.b.vesko.test"],
                                               ["-C"]]))

    def test_a_sub_frame_has_neither_globals_nor_bridge(self):
        self.recording_tool("spd-say")
        self.server.set_page(harness.PANEL_PATH, harness.page(SUB_FRAME_PANEL))
        self.server.set_page("/sub", harness.page(SUB_FRAME))
        self.start_shell()
        r = self.wait_report("sub")
        self.assertEqual(r["present"], [])
        self.assertEqual(r["pongs"], [])

    def test_no_answer_and_no_speech_without_a_speech_backend(self):
        self.fake_tool("which", "exit 1")
        log = self.recording_tool("spd-say")
        self.server.set_page(harness.PANEL_PATH, harness.page(SILENT_PANEL))
        self.start_shell()
        r = self.wait_report("panel")
        self.assertEqual((r["first"], r["second"]), (False, False))
        self.assertEqual(self.read_runs(log, timeout=0.5), [])


if __name__ == "__main__":
    harness.main()
