#!/usr/bin/env python3
"""Draws the application icon (a planet with a tilted orbit and a small satellite on a dark
rounded square) and writes the icon files of this directory plus the default window icon's
pixel array, config/default_window_icon.cpp.

Run from anywhere: python3 config/icons/make_icons.py  (needs ImageMagick's `convert`).
The outputs are committed; run it again only when the drawing changes.
"""

import math
import os
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CONFIG_DIR = os.path.dirname(HERE)

SAMPLES = 4  # per axis, per pixel

BACKGROUND_TOP = (29, 53, 87)
BACKGROUND_BOTTOM = (11, 19, 43)
PLANET = (244, 162, 97)
PLANET_SHADE = (214, 118, 64)
ORBIT = (142, 202, 230)
SATELLITE = (245, 247, 250)
PANEL = (90, 170, 255)

ORBIT_A, ORBIT_B = 0.40, 0.15
ORBIT_TILT = math.radians(-25)
ORBIT_HALF_WIDTH = 0.028
PLANET_RADIUS = 0.21
SATELLITE_ANGLE = math.radians(62)  # on the front half of the orbit


def to_orbit_frame(x, y):
    dx, dy = x - 0.5, y - 0.5
    c, s = math.cos(-ORBIT_TILT), math.sin(-ORBIT_TILT)
    return dx * c - dy * s, dx * s + dy * c


def from_orbit_frame(u, v):
    c, s = math.cos(ORBIT_TILT), math.sin(ORBIT_TILT)
    return 0.5 + u * c - v * s, 0.5 + u * s + v * c


def in_rounded_square(x, y, margin=0.03, radius=0.2):
    lo, hi = margin + radius, 1 - margin - radius
    cx, cy = min(max(x, lo), hi), min(max(y, lo), hi)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius and margin <= x <= 1 - margin and margin <= y <= 1 - margin


def orbit_distance(u, v):
    f = (u / ORBIT_A) ** 2 + (v / ORBIT_B) ** 2 - 1
    gx, gy = 2 * u / ORBIT_A ** 2, 2 * v / ORBIT_B ** 2
    g = math.hypot(gx, gy) or 1e-9
    return abs(f) / g


SAT_U, SAT_V = ORBIT_A * math.cos(SATELLITE_ANGLE), ORBIT_B * math.sin(SATELLITE_ANGLE)
SAT_X, SAT_Y = from_orbit_frame(SAT_U, SAT_V)


def satellite_part(x, y):
    """'body', 'panel' or None for a point near the satellite (panels along the orbit's tilt)."""
    dx, dy = x - SAT_X, y - SAT_Y
    c, s = math.cos(-ORBIT_TILT), math.sin(-ORBIT_TILT)
    along, across = dx * c - dy * s, dx * s + dy * c
    if abs(along) <= 0.05 and abs(across) <= 0.05:
        return "body"
    if 0.06 <= abs(along) <= 0.13 and abs(across) <= 0.035:
        return "panel"
    return None


def sample(x, y):
    """Colour (r, g, b) and opacity (0 or 1) of one point of the unit square."""
    if not in_rounded_square(x, y):
        return (0, 0, 0), 0.0
    t = y
    colour = tuple(BACKGROUND_TOP[i] * (1 - t) + BACKGROUND_BOTTOM[i] * t for i in range(3))
    u, v = to_orbit_frame(x, y)
    on_orbit = orbit_distance(u, v) <= ORBIT_HALF_WIDTH
    if on_orbit and v < 0:  # the far half, behind the planet
        colour = ORBIT
    r = math.hypot(x - 0.5, y - 0.5)
    if r <= PLANET_RADIUS:
        # a soft terminator towards the lower right
        shade = max(0.0, min(1.0, ((x - 0.5) + (y - 0.5)) / (2 * PLANET_RADIUS) + 0.35))
        colour = tuple(PLANET[i] * (1 - shade) + PLANET_SHADE[i] * shade for i in range(3))
    if on_orbit and v >= 0:
        colour = ORBIT
    part = satellite_part(x, y)
    if part == "body":
        colour = SATELLITE
    elif part == "panel":
        colour = PANEL
    return colour, 1.0


def render(size):
    """Straight (not premultiplied) RGBA bytes, rows top to bottom."""
    out = bytearray()
    n = SAMPLES * SAMPLES
    for py in range(size):
        for px in range(size):
            acc = [0.0, 0.0, 0.0]
            alpha = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / size
                    y = (py + (sy + 0.5) / SAMPLES) / size
                    colour, a = sample(x, y)
                    alpha += a
                    for i in range(3):
                        acc[i] += colour[i] * a
            if alpha > 0:
                rgb = [round(acc[i] / alpha) for i in range(3)]
            else:
                rgb = [0, 0, 0]
            out += bytes(rgb + [round(255 * alpha / n)])
    return bytes(out)


def write_png(size, name, tmp):
    raw = os.path.join(tmp, f"{size}.rgba")
    with open(raw, "wb") as f:
        f.write(render(size))
    subprocess.run(["convert", "-size", f"{size}x{size}", "-depth", "8", f"rgba:{raw}",
                    "-strip", "-define", "png:exclude-chunks=date,time", os.path.join(HERE, name)],
                   check=True)
    return raw


def write_ico(sizes, tmp):
    raws = []
    for size in sizes:
        raw = os.path.join(tmp, f"ico-{size}.rgba")
        with open(raw, "wb") as f:
            f.write(render(size))
        raws += ["-size", f"{size}x{size}", "-depth", "8", f"rgba:{raw}"]
    subprocess.run(["convert", *raws, os.path.join(HERE, "icon.ico")], check=True)


def write_window_icon_cpp():
    pixels = render(32)
    assert len(pixels) == 4096
    lines = []
    for row in range(0, len(pixels), 16):
        lines.append("    " + ", ".join(f"0x{b:02x}" for b in pixels[row:row + 16]) + ",")
    text = (
        "// Generated by config/icons/make_icons.py; do not edit.\n"
        "// The default window icon: 32x32 straight RGBA, rows top to bottom.\n"
        "#include \"config/app_context.h\"\n\n"
        "#include <array>\n#include <cstdint>\n\n"
        "namespace config {\nnamespace {\n"
        "constexpr std::array<uint8_t, 4096> kPixels = {\n"
        + "\n".join(lines)
        + "\n};\n}  // namespace\n\n"
        "Icon default_window_icon() { return Icon{32, 32, kPixels.data()}; }\n\n"
        "}  // namespace config\n"
    )
    with open(os.path.join(CONFIG_DIR, "default_window_icon.cpp"), "w") as f:
        f.write(text)


def main():
    with tempfile.TemporaryDirectory() as tmp:
        write_png(32, "32x32.png", tmp)
        write_png(128, "128x128.png", tmp)
        write_png(256, "128x128@2x.png", tmp)
        write_png(256, "icon.png", tmp)
        write_ico([16, 32, 48], tmp)
    write_window_icon_cpp()


if __name__ == "__main__":
    main()
