#!/usr/bin/env python3
"""Start-up time and peak memory of the shell against a bare WebKitGTK window on the same panel page.

Runs inside tests/harness/e2e_sandbox.sh (see run.sh): its own X server with a window manager, the test
hosts on loopback, the test CA trusted, a private D-Bus session whose gnome-keyring holds no record.

Time: from just before exec to the panel page's load event, which the page reports to the test server
(the server stamps the report's arrival). Memory: peak resident size (VmHWM) of the UI process, and the
sum over the UI process and its web and network processes, read once the page has loaded and settled.

A second, steadier figure for the part of the start-up before the window: exec to exit with no display,
where GTK's initialisation fails (dynamic linking, static initialisers, and for the shell its steps before
GTK: environment, panel address, title, invoke key, application context).

Usage: startup_bench.py SHELL_BIN BARE_BIN
       (BENCH_RUNS: runs of each program, 10 by default; BENCH_PRE_RUNS: runs without a display, 60)
"""
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "harness"))
from platform_server import PlatformServer  # noqa: E402

RUNS = int(os.environ.get("BENCH_RUNS", "10"))
PRE_RUNS = int(os.environ.get("BENCH_PRE_RUNS", "60"))
SETTLE_S = 1.0  # after the load event, before the peak sizes are read
PANEL_PATH = "/app/satellites"
PANEL_URL = "https://app.vesko.test/app/satellites?standalone=1&sv=1.0.0.12"
PANEL_PAGE = ("<!doctype html><html><head><meta charset=utf-8><title>panel</title><script>"
              "addEventListener('load', () => fetch('/__test/report', {method: 'POST', keepalive: true,"
              " body: JSON.stringify({kind: 'loaded', run: new URLSearchParams(location.search).get('run')})}));"
              "</script></head><body><h1>panel</h1></body></html>")


def vm_hwm_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def process_tree(root):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(ppid, []).append(int(entry))
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


class Program:
    def __init__(self, name, argv, env, expect_log=None):
        self.name, self.argv, self.env, self.expect_log = name, argv, env, expect_log
        self.samples = []  # (ms to load, UI MiB, UI + web processes MiB)


def run_once(server, program, scratch, run_id):
    server.reset()
    server.set_page(PANEL_PATH, PANEL_PAGE)
    env = dict(program.env)
    # A sign-in directory of its own for each run: no lock or marker left over from the run before.
    signin_dir = tempfile.mkdtemp(prefix="signin-", dir=scratch)
    env["VESKO_SIGNIN_DIR"] = signin_dir
    err_path = os.path.join(scratch, "stderr-%s.txt" % run_id)
    argv = [a.replace("{run}", run_id) for a in program.argv]
    with open(err_path, "wb") as err:
        t0 = time.time()
        proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err,
                                cwd=scratch, start_new_session=True)
        try:
            report = server.wait_report(lambda r: r.get("kind") == "loaded" and r.get("run") == run_id, timeout=60)
            elapsed_ms = (report["_received_at"] - t0) * 1000.0
            time.sleep(SETTLE_S)
            if proc.poll() is not None:
                raise RuntimeError("%s ended early with status %s" % (program.name, proc.returncode))
            ui = vm_hwm_kib(proc.pid)
            total = sum(vm_hwm_kib(pid) for pid in process_tree(proc.pid))
        finally:
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            proc.wait()
    with open(err_path, "rb") as f:
        log = f.read().decode("utf-8", "replace")
    if program.expect_log and program.expect_log not in log:
        raise RuntimeError("%s: no %r on standard error; it holds:\n%s" % (program.name, program.expect_log, log))
    shutil.rmtree(signin_dir, ignore_errors=True)
    return elapsed_ms, ui / 1024.0, total / 1024.0


def without_display_ms(program):
    env = {k: v for k, v in program.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    t0 = time.perf_counter()
    subprocess.run(program.argv[:1] + ["x"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return (time.perf_counter() - t0) * 1000.0


def quartiles(values):
    q = statistics.quantiles(values, n=4, method="inclusive")
    return q[0], q[2]


def main():
    shell_bin, bare_bin = sys.argv[1], sys.argv[2]
    ca = os.environ["VESKO_TEST_CA_DIR"]
    scratch = tempfile.mkdtemp(prefix="startup-bench-", dir=os.environ.get("VESKO_SANDBOX_SCRATCH"))
    server = PlatformServer(ca + "/server.pem", ca + "/server.key", port=443).start()

    # Both open the panel address with a query member of their own that tells the runs apart; the shell
    # takes it as its panel address, as it takes any address on the panel host given first.
    page = PANEL_URL + "&run={run}"
    env = dict(os.environ)
    env.pop("VESKO_SHARED_SIGNIN", None)
    bare = Program("bare WebKitGTK window", [bare_bin, page], env)
    shell_off = Program("shell, shared sign-in off", [shell_bin, page], dict(env, VESKO_SHARED_SIGNIN="0"),
                        expect_log="[vesko-signin] start: off")
    # Unset is the user's default: on. The keyring holds nothing, so the hand-off takes the lock, reads
    # the vault, finds no record and opens the panel address.
    shell_on = Program("shell, shared sign-in on, no record", [shell_bin, page], dict(env),
                       expect_log="[vesko-signin] start: own sign-in (no-record)")
    programs = [bare, shell_off, shell_on]

    load_before = os.getloadavg()
    # One run of each first, not counted: binaries and libraries in the page cache, web data directories made.
    for p in programs:
        run_once(server, p, scratch, "warm-%d" % programs.index(p))
    # Alternating, with the order turned each round so no program always follows the same one.
    for i in range(RUNS):
        order = programs[i % 3:] + programs[:i % 3]
        for p in order:
            p.samples.append(run_once(server, p, scratch, "%d-%d" % (i, programs.index(p))))
    before_display = {"bare WebKitGTK window": [], "shell": []}
    for _ in range(PRE_RUNS):
        for name, p in (("bare WebKitGTK window", bare), ("shell", shell_off)):
            before_display[name].append(without_display_ms(p))
    load_after = os.getloadavg()
    server.stop()

    def med(p, i):
        return statistics.median(s[i] for s in p.samples)

    print("| program | start-up to page load (ms) | UI process peak RSS (MiB) | UI + web processes peak RSS (MiB) "
          "| start-up / bare | UI peak RSS - bare (MiB) |")
    print("|---|---|---|---|---|---|")
    for p in programs:
        print("| %s | %.0f | %.1f | %.1f | %.2fx | %+.1f |" % (
            p.name, med(p, 0), med(p, 1), med(p, 2), med(p, 0) / med(bare, 0), med(p, 1) - med(bare, 1)))
    print()
    print("Medians of %d runs each, alternating. Load average %.1f before, %.1f after, on %d CPUs." % (
        RUNS, load_before[0], load_after[0], os.cpu_count()))
    for p in programs:
        lo, hi = quartiles([s[0] for s in p.samples])
        print("  %-36s start-up quartiles %.0f..%.0f ms; all: %s" % (
            p.name, lo, hi, " ".join("%.0f" % s[0] for s in p.samples)))
    print()
    print("| program | exec to exit without a display (ms) | / bare |")
    print("|---|---|---|")
    bare_pre = statistics.median(before_display["bare WebKitGTK window"])
    for name, values in before_display.items():
        print("| %s | %.1f | %.2fx |" % (name, statistics.median(values), statistics.median(values) / bare_pre))
    print()
    print("Medians of %d runs each, alternating." % PRE_RUNS)
    shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
