"""The speech commands in the real shell against a recording spd-say on the shell's PATH (the real
which finds it)."""
import harness

SPEECH_PAGE = r"""
const available = await settle(invoke("tts_available"));
const speak = await settle(invoke("tts_speak", {text: "-hello there", lang: "fa-IR", rate: 1.5}));
await sleep(500);
const blank = await settle(invoke("tts_speak", {text: "  \n\t  "}));
const stop = await settle(invoke("tts_stop"));
const plain = await settle(invoke("tts_speak", {text: "plain", lang: null, rate: null}));
const missing = await settle(invoke("tts_speak", {}));
await report({kind: "speech", available, speak, blank, stop, plain, missing});
"""

NO_BACKEND_PAGE = r"""
const available = await settle(invoke("tts_available"));
const speak = await settle(invoke("tts_speak", {text: "hello"}));
const stop = await settle(invoke("tts_stop"));
await report({kind: "speech", available, speak, stop});
"""


class SpeechCommands(harness.ShellTestCase):
    def test_speak_cancels_first_and_passes_the_text_after_the_options(self):
        log = self.recording_tool("spd-say")
        self.server.set_page(harness.PANEL_PATH, harness.page(SPEECH_PAGE))
        self.start_shell()
        r = self.wait_report("speech")
        self.assertEqual(r["available"], {"ok": True, "value": True})
        self.assertEqual(r["speak"], {"ok": True, "value": None})
        self.assertEqual(r["blank"], {"ok": True, "value": None})
        self.assertEqual(r["stop"], {"ok": True, "value": None})
        self.assertEqual(r["plain"], {"ok": True, "value": None})
        self.assertFalse(r["missing"]["ok"])
        self.assertIn("text", r["missing"]["error"])
        runs = self.read_runs(log, min_runs=5)
        self.assertEqual(runs, [["-C"], ["-r", "50", "-l", "fa", "--", "-hello there"], ["-C"],
                                ["-C"], ["-r", "0", "--", "plain"]][:len(runs)])
        self.assertEqual(len(runs), 5)

    def test_without_backend(self):
        # `which` answers "not found" for everything.
        self.fake_tool("which", "exit 1")
        log = self.recording_tool("spd-say")
        self.server.set_page(harness.PANEL_PATH, harness.page(NO_BACKEND_PAGE))
        self.start_shell()
        r = self.wait_report("speech")
        self.assertEqual(r["available"], {"ok": True, "value": False})
        self.assertEqual(r["speak"], {"ok": False, "error": "no tts backend"})
        self.assertEqual(r["stop"], {"ok": True, "value": None})
        self.assertEqual(self.read_runs(log, timeout=0.5), [])


if __name__ == "__main__":
    harness.main()
