"""An update streamed from the page to the real shell: begin, base64 chunks with progress events heard
through event.listen, then the install of a signed installer stand-in, which runs, and the shell ends
with status 0. Unsigned or tampered installers are refused and the shell keeps running."""
import base64
import json
import os
import time

import harness
import sign_update

INSTALLER_NAME = "VeskoSetup.AppImage"


def update_key_file():
    """The key path the shell was built with; tests keep the matching private key beside it."""
    with open(os.path.join(harness.BUILD_DIR, "CMakeCache.txt")) as f:
        for line in f:
            if line.startswith("VESKO_UPDATE_KEY_FILE:"):
                return line.split("=", 1)[1].strip()
    return ""


# The page streams CHUNKS (base64 texts) after announcing TOTAL bytes, listens to the progress events,
# then asks for the install and reports everything.
STREAM_PAGE = r"""
const events = [];
await window.__VESKO_SHELL__.event.listen("vesko://update-progress", (e) => events.push(e.payload));
const begin = await settle(invoke("vesko_update_begin", {filename: FILENAME, total: TOTAL}));
const written = [];
for (const data of CHUNKS) written.push(await settle(invoke("vesko_update_chunk", {data})));
for (let i = 0; i < 100 && events.length < CHUNKS.length; i++) await sleep(50);
const keys = events.map((p) => Object.keys(p));
const install = await settle(invoke("vesko_update_install"));
await report({kind: "update", begin, written, events, keys, install});
"""


class UpdateInstall(harness.ShellTestCase):
    def setUp(self):
        super().setUp()
        self.key_file = update_key_file()
        build = os.path.realpath(harness.BUILD_DIR)
        if not os.path.realpath(self.key_file or "/").startswith(build + os.sep):
            self.fail("the shell was built with VESKO_UPDATE_KEY_FILE=%r; test builds set it to "
                      "<build dir>/test-update-key.pem" % self.key_file)
        self.private_key = self.key_file + ".private"
        sign_update.ensure_key(self.private_key, self.key_file)
        self.record = os.path.join(self.tmp, "installer-ran")

    def installer(self):
        # A shell script stand-in; the comment pads it to several chunks.
        return ("#!/bin/sh\necho \"ran $*\" >> '%s'\n# %s\n" % (self.record, "x" * 3000)).encode()

    def stream(self, published, chunk_bytes=900):
        chunks = [base64.b64encode(published[i:i + chunk_bytes]).decode()
                  for i in range(0, len(published), chunk_bytes)]
        script = ("const FILENAME = %s, TOTAL = %d, CHUNKS = %s;\n" %
                  (json.dumps("../downloads/" + INSTALLER_NAME), len(published), json.dumps(chunks)))
        self.server.set_page(harness.PANEL_PATH, harness.page(script + STREAM_PAGE))
        shell = self.start_shell()
        return shell, chunks, self.wait_report("update")

    def test_streamed_signed_update_runs_and_the_shell_exits_with_0(self):
        published = sign_update.sign_bytes(self.private_key, self.installer())
        shell, chunks, r = self.stream(published)
        path = os.path.join(self.tmp, "vesko-update", INSTALLER_NAME)
        self.assertEqual(r["begin"], {"ok": True, "value": path})
        sizes = [min(900 * (i + 1), len(published)) for i in range(len(chunks))]
        self.assertEqual(r["written"], [{"ok": True, "value": n} for n in sizes])
        self.assertEqual(r["events"], [{"received": n, "total": len(published),
                                        "percent": min(100, int(n * 100 / len(published) + 0.5))} for n in sizes])
        self.assertEqual(r["keys"], [["received", "total", "percent"]] * len(chunks))
        self.assertEqual(r["install"], {"ok": True, "value": path})

        self.assertEqual(shell.wait_exit(timeout=20), 0)
        deadline = time.monotonic() + 10
        while not os.path.exists(self.record) and time.monotonic() < deadline:
            time.sleep(0.05)
        with open(self.record) as f:
            self.assertEqual(f.read(), "ran \n")
        with open(path, "rb") as f:
            self.assertEqual(f.read(), published)

    def test_tampered_or_unsigned_installers_are_refused(self):
        tampered = bytearray(sign_update.sign_bytes(self.private_key, self.installer()))
        tampered[20] ^= 0x01
        for published, error in ((bytes(tampered), "installer signature invalid"),
                                 (self.installer(), "installer not signed")):
            with self.subTest(error=error):
                self.server.reset()
                shell, _, r = self.stream(published)
                self.assertTrue(r["begin"]["ok"], r)
                self.assertEqual(r["install"], {"ok": False, "error": error})
                time.sleep(1.5)  # past the moment a started installer would have ended the shell
                self.assertIsNone(shell.proc.poll())
                self.assertFalse(os.path.exists(self.record))
                shell.stop()


if __name__ == "__main__":
    harness.main()
