"""What the X server and the window manager say, read with the X11 tools (xprop, xwininfo, xdpyinfo,
xrandr) and driven with xdotool, for end-to-end tests that hold the shell's answers against them."""
import os
import re
import subprocess
import time


def run(*args):
    return subprocess.run(list(args), capture_output=True, text=True, timeout=20).stdout


def client_windows(pid=None):
    """The window manager's managed client windows (ids as ints), those of one process if pid is given."""
    out = run("xprop", "-root", "_NET_CLIENT_LIST")
    ids = [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", out.split("#", 1)[-1])]
    if pid is None:
        return ids
    return [w for w in ids if window_pid(w) == pid]


def window_pid(wid):
    m = re.search(r"_NET_WM_PID\(CARDINAL\) = (\d+)", run("xprop", "-id", hex(wid), "_NET_WM_PID"))
    return int(m.group(1)) if m else None


def cardinals(wid, prop):
    out = run("xprop", "-id", hex(wid), prop) if wid is not None else run("xprop", "-root", prop)
    m = re.search(r"= (.*)", out)
    return [int(v) for v in m.group(1).split(",")] if m else None


def atoms(wid, prop):
    m = re.search(r"= (.*)", run("xprop", "-id", hex(wid), prop))
    return set(a.strip() for a in m.group(1).split(",") if a.strip()) if m else set()


def title(wid):
    m = re.search(r'_NET_WM_NAME\(UTF8_STRING\) = "(.*)"', run("xprop", "-id", hex(wid), "_NET_WM_NAME"))
    return m.group(1) if m else None


def geometry(wid):
    """(x, y, width, height) of the client area, x and y in root coordinates."""
    info = run("xwininfo", "-id", hex(wid))
    g = {k: int(v) for k, v in re.findall(r"(Width|Height|Absolute upper-left X|Absolute upper-left Y):\s+(-?\d+)", info)}
    return (g["Absolute upper-left X"], g["Absolute upper-left Y"], g["Width"], g["Height"])


def frame(wid):
    """(x, y, width, height) with the window manager's frame, from _NET_FRAME_EXTENTS."""
    x, y, w, h = geometry(wid)
    left, right, top, bottom = cardinals(wid, "_NET_FRAME_EXTENTS")
    return (x - left, y - top, w + left + right, h + top + bottom)


def active_window():
    m = re.search(r"window id # (0x[0-9a-f]+)", run("xprop", "-root", "_NET_ACTIVE_WINDOW"))
    return int(m.group(1), 16) if m else None


def work_area():
    values = cardinals(None, "_NET_WORKAREA")
    desktop = (cardinals(None, "_NET_CURRENT_DESKTOP") or [0])[0]
    return tuple(values[4 * desktop:4 * desktop + 4]) if values else None


def display_name():
    m = re.search(r"name of display:\s+(\S+)", run("xdpyinfo"))
    return m.group(1)


def monitors():
    """[(name, x, y, width, height, output)] of RandR's monitors, in its order."""
    out = []
    for line in run("xrandr", "--listmonitors").splitlines()[1:]:
        m = re.match(r"\s*\d+: [+*]*(\S+) (\d+)/\d+x(\d+)/\d+\+(\d+)\+(\d+)\s*(\S*)", line)
        if m:
            name, w, h, x, y, output = m.groups()
            out.append((name, int(x), int(y), int(w), int(h), output))
    return out


def xdotool(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], check=True, timeout=20)


def wait_for(pred, what, timeout=10):
    deadline = time.monotonic() + timeout
    while True:
        value = pred()
        if value or time.monotonic() > deadline:
            if not value:
                raise AssertionError("no " + what)
            return value
        time.sleep(0.05)


def main_window(pid, timeout=15):
    return wait_for(lambda: (client_windows(pid) or [None])[0], "window of process %d" % pid, timeout)


MAXIMIZED = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}


def is_maximized(wid):
    return MAXIMIZED <= atoms(wid, "_NET_WM_STATE")


def popups(pid):
    """The process's visible windows that the window manager does not manage (menus), with geometry."""
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], capture_output=True,
                         text=True, timeout=20).stdout
    managed = set(client_windows(pid))
    found = []
    for w in (int(v) for v in out.split()):
        if w in managed:
            continue
        try:
            g = geometry(w)
        except KeyError:
            continue
        # GTK keeps a few helper windows mapped off screen.
        if g[2] > 1 and g[3] > 1 and g[0] + g[2] > 0 and g[1] + g[3] > 0:
            found.append((w, g))
    return found


def click(x, y):
    xdotool("mousemove", x, y)
    xdotool("click", 1)
