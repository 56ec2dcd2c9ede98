"""Streams a 64 MiB installer from page script to the real shell in 1 MiB base64 chunks and compares
the time with `cp` of the same bytes. Run through stream_bench.sh (inside the e2e sandbox)."""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

import harness

SIZE = 64 << 20
CHUNK = 1 << 20
ROUNDS = 3

# Fetches the bytes, then for each round: begin, encode and send every chunk, and time it.
PAGE = r"""
const bytes = new Uint8Array(await (await fetch("/bench/installer.bin")).arrayBuffer());
const encode = (view) => {
  let s = "";
  for (let i = 0; i < view.length; i += 0x8000) s += String.fromCharCode.apply(null, view.subarray(i, i + 0x8000));
  return btoa(s);
};
let events = 0;
await window.__VESKO_SHELL__.event.listen("vesko://update-progress", () => { events++; });
const rounds = [];
for (let r = 0; r < ROUNDS; r++) {
  const t0 = performance.now();
  await invoke("vesko_update_begin", {filename: "bench.AppImage", total: bytes.length});
  let encodeMs = 0, invokeMs = 0, written = 0;
  for (let i = 0; i < bytes.length; i += CHUNK) {
    const e0 = performance.now();
    const data = encode(bytes.subarray(i, i + CHUNK));
    const e1 = performance.now();
    written = await invoke("vesko_update_chunk", {data});
    invokeMs += performance.now() - e1;
    encodeMs += e1 - e0;
  }
  rounds.push({totalMs: performance.now() - t0, encodeMs, invokeMs, written});
}
await sleep(500);
await report({kind: "bench", rounds, events});
"""


class Bench(harness.ShellTestCase):
    def test_stream(self):
        payload = os.urandom(SIZE)
        self.server.set_page("/bench/installer.bin", payload)
        page = "const ROUNDS = %d, CHUNK = %d;\n%s" % (ROUNDS, CHUNK, PAGE)
        self.server.set_page(harness.PANEL_PATH, harness.page(page))
        self.start_shell()
        r = self.server.wait_report(lambda x: x.get("kind") in ("bench", "exception"), timeout=280)
        self.assertEqual(r.get("kind"), "bench", r)
        for round_ in r["rounds"]:
            self.assertEqual(round_["written"], SIZE)

        src = os.path.join(self.tmp, "installer.bin")
        with open(src, "wb") as f:
            f.write(payload)
        cp_ms = []
        for i in range(ROUNDS):
            dst = os.path.join(self.tmp, "copy-%d.bin" % i)
            t0 = time.perf_counter()
            subprocess.run(["cp", src, dst], check=True)
            cp_ms.append((time.perf_counter() - t0) * 1000)

        mib = SIZE / (1 << 20)
        total = statistics.median(x["totalMs"] for x in r["rounds"])
        encode = statistics.median(x["encodeMs"] for x in r["rounds"])
        invoke = statistics.median(x["invokeMs"] for x in r["rounds"])
        cp = statistics.median(cp_ms)
        print("64 MiB in 1 MiB base64 chunks, median of %d rounds:" % ROUNDS)
        print("  page to file   %8.1f ms  %7.1f MiB/s" % (total, mib / total * 1000))
        print("    base64 in JS %8.1f ms" % encode)
        print("    invoke       %8.1f ms  %7.1f MiB/s (decode, append, progress event, answer)" % (invoke, mib / invoke * 1000))
        print("  cp             %8.1f ms  %7.1f MiB/s" % (cp, mib / cp * 1000))
        print("  progress events received: %d of %d" % (r["events"], ROUNDS * SIZE // CHUNK))
        print(json.dumps({"page_ms": total, "encode_ms": encode, "invoke_ms": invoke, "cp_ms": cp}))


if __name__ == "__main__":
    harness.main()
