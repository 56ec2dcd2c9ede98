#!/usr/bin/env python3
"""Start-up time and peak memory of the shell against a bare WebKitGTK window on the same panel page.
Runs inside tests/harness/e2e_sandbox.sh (see run.sh). Time: from exec to the panel page's load event,
which the page reports to the test server. Memory: peak resident size (VmHWM) of the UI process, and of
the UI process plus its web and network processes, read once the page has loaded."""
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "harness"))
from platform_server import PlatformServer  # noqa: E402

RUNS = int(os.environ.get("BENCH_RUNS", "10"))
shell_bin, bare_bin = sys.argv[1], sys.argv[2]
ca = os.environ["VESKO_TEST_CA_DIR"]
server = PlatformServer(ca + "/server.pem", ca + "/server.key", port=443).start()
panel_url = "https://app.vesko.test/app/satellites?standalone=1&sv=1.0.0.12"
server.set_page("/app/satellites", "<!doctype html><html><head><meta charset=utf-8><script>"
                "addEventListener('load', () => fetch('/__test/report', {method: 'POST', keepalive: true,"
                " body: JSON.stringify({kind: 'loaded', id: new URLSearchParams(location.search).get('sv')})}));"
                "</script></head><body><h1>panel</h1></body></html>")


def hwm_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def tree(pid):
    kids = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                kids.setdefault(ppid, []).append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(kids.get(p, []))
    return out


def run_once(argv, env):
    import subprocess
    server.reset()
    server.set_page("/app/satellites", server_page)
    tmp = os.environ.get("VESKO_SANDBOX_SCRATCH", "/tmp")
    t0 = time.time()
    p = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=tmp)
    try:
        r = server.wait_report(lambda r: r.get("kind") == "loaded", timeout=60)
        elapsed = (r["_received_at"] - t0) * 1000.0
        time.sleep(1.0)
        ui = hwm_kib(p.pid)
        total = sum(hwm_kib(q) for q in tree(p.pid))
    finally:
        for q in reversed(tree(p.pid)):
            try:
                os.kill(q, 9)
            except OSError:
                pass
        p.wait()
    return elapsed, ui / 1024.0, total / 1024.0


server_page = server.state.pages["/app/satellites"]["html"]

base_env = dict(os.environ)
rows = {
    "bare WebKitGTK window": ([bare_bin, panel_url], dict(base_env)),
    "shell, shared sign-in off": ([shell_bin], dict(base_env, VESKO_SHARED_SIGNIN="0")),
    "shell, shared sign-in on, no record": ([shell_bin], dict(base_env, VESKO_SHARED_SIGNIN="1")),
}
results = {k: [] for k in rows}
run_once(*rows["bare WebKitGTK window"])  # warm the page cache; not counted
for _ in range(RUNS):
    for name, (argv, env) in rows.items():
        results[name].append(run_once(argv, env))


def med(name, i):
    return statistics.median(r[i] for r in results[name])


bare = "bare WebKitGTK window"
print("| program | start-up to page load (ms) | UI peak RSS (MiB) | UI + web processes peak RSS (MiB) | start-up / bare | UI RSS - bare (MiB) |")
print("|---|---|---|---|---|---|")
for name in rows:
    print("| %s | %.0f | %.1f | %.1f | %.2fx | %+.1f |" % (
        name, med(name, 0), med(name, 1), med(name, 2), med(name, 0) / med(bare, 0), med(name, 1) - med(bare, 1)))
print("(medians of %d runs each, alternating)" % RUNS)
server.stop()
