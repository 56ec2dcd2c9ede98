"""The image group in the real shell: images from RGBA pixels, from encoded bytes (as an array and as a
raw body) and from a file, read back as RGBA and size; bad input refused without effect; another
window's page cannot use or close a handle; handles released with plugin:resources|close."""
import json
import os
import struct
import zlib

import harness

# 3 x 2 pixels, straight RGBA, rows top to bottom.
PIXELS = [255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0,
          10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120]


def png(width, height, rows, color_type=6):
    """A PNG of the given rows (bytes each, without the filter byte); color type 6 RGBA, 2 RGB."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    raw = b"".join(b"\0" + bytes(r) for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, color_type, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


RGBA_PNG = png(3, 2, [PIXELS[:12], PIXELS[12:]])


def blank_png(width, height):
    """A PNG of transparent pixels, compressed row by row: 250 MiB of pixels in about 250 KB."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    z = zlib.compressobj(9)
    row = bytes(1 + width * 4)
    idat = b"".join(z.compress(row) for _ in range(height)) + z.flush()
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", idat) + chunk(b"IEND", b""))

RGB_PNG = png(2, 1, [[1, 2, 3, 4, 5, 6]], color_type=2)
# Claims 20000 x 20000 pixels: refused before the pixels are allocated.
BOMB_PNG = png(20000, 20000, [[0] * 4], color_type=6)[:33] + png(1, 1, [[0, 0, 0, 0]])[33:]

PAGE = harness.page(r"""
const img = (cmd, args) => settle(invoke("plugin:image|" + cmd, args));
const bytesOf = async (path) => new Uint8Array(await (await fetch(path, {cache: "no-store"})).arrayBuffer());
const paths = await (await fetch("/paths", {cache: "no-store"})).json();
const made = await img("create", {rgba: PIXELS, width: 3, height: 2});
const rgbaPng = await bytesOf("/rgba.png");
const fromArray = await img("from_bytes", {bytes: Array.from(rgbaPng)});
const fromBody = await img("from_bytes", rgbaPng);
const fromRgb = await img("from_bytes", await bytesOf("/rgb.png"));
const fromFile = await img("from_path", {path: paths.png});
const read = async (r) => r.ok ? {rgba: await img("rgba", {rid: r.value}), size: await img("size", {rid: r.value})} : r;
const bad = {
  zero: await img("create", {rgba: [], width: 0, height: 2}),
  huge: await img("create", {rgba: [], width: 100000, height: 100000}),
  short: await img("create", {rgba: [1, 2, 3], width: 1, height: 1}),
  not_byte: await img("create", {rgba: [1, 2, 3, 256], width: 1, height: 1}),
  no_width: await img("create", {rgba: [1, 2, 3, 4], height: 1}),
  empty: await img("from_bytes", {bytes: []}),
  garbage: await img("from_bytes", new TextEncoder().encode("not an image at all")),
  bomb: await img("from_bytes", await bytesOf("/bomb.png")),
  missing: await img("from_path", {path: paths.missing}),
  directory: await img("from_path", {path: paths.directory}),
  fifo: await img("from_path", {path: paths.fifo}),
  device: await img("from_path", {path: "/dev/zero"}),
  nul: await img("from_path", {path: paths.png + "\u0000.txt"}),
  text: await img("from_path", {path: paths.text}),
  unknown: await img("size", {rid: 424242}),
};
const menuItem = await settle(invoke("plugin:menu|create_item", {text: "x"}));
bad.wrong_kind = await img("rgba", {rid: menuItem.value});
report({kind: "images", made: await read(made), fromArray: await read(fromArray), fromBody: await read(fromBody),
        fromRgb: await read(fromRgb), fromFile: await read(fromFile), bad});
await settle(invoke("vesko_open_window", {url: "https://app.vesko.test/app/other?rid=" + made.value,
                                          label: "vesko-battle-1"}));
while (!(await fetch("/go/1", {cache: "no-store"})).ok) await sleep(100);
report({kind: "after-other", size: await img("size", {rid: made.value}),
        close: await settle(invoke("plugin:resources|close", {rid: made.value})),
        closed: await img("size", {rid: made.value}),
        close_again: await settle(invoke("plugin:resources|close", {rid: made.value})),
        close_bad: await settle(invoke("plugin:resources|close", {rid: "one"}))});
""".replace("PIXELS", json.dumps(PIXELS)))

OTHER = harness.page(r"""
const rid = Number(new URLSearchParams(location.search).get("rid"));
report({kind: "other", size: await settle(invoke("plugin:image|size", {rid})),
        close: await settle(invoke("plugin:resources|close", {rid}))});
""")

# Small downloads that each decode to 250 MiB: the images held at once are bounded, and closing one
# makes room again.
HELD = harness.page(r"""
const big = new Uint8Array(await (await fetch("/big.png", {cache: "no-store"})).arrayBuffer());
const img = (cmd, args) => settle(invoke("plugin:image|" + cmd, args));
const first = await img("from_bytes", big), second = await img("from_bytes", big);
const third = await img("from_bytes", big);
const closed = await settle(invoke("plugin:resources|close", {rid: first.value}));
report({kind: "held", first, second, third, closed, again: await img("from_bytes", big),
        small: await img("create", {rgba: [1, 2, 3, 4], width: 1, height: 1})});
""")


class CoreImages(harness.ShellTestCase):
    def test_images_round_trip_and_bad_input(self):
        png_path = os.path.join(self.tmp, "picture.png")
        with open(png_path, "wb") as f:
            f.write(RGBA_PNG)
        text_path = os.path.join(self.tmp, "notes.txt")
        with open(text_path, "w") as f:
            f.write("hello")
        fifo = os.path.join(self.tmp, "pipe")
        os.mkfifo(fifo)
        paths = {"png": png_path, "missing": os.path.join(self.tmp, "absent.png"), "directory": self.tmp,
                 "fifo": fifo, "text": text_path}
        self.server.set_page("/paths", json.dumps(paths))
        for name, data in (("/rgba.png", RGBA_PNG), ("/rgb.png", RGB_PNG), ("/bomb.png", BOMB_PNG)):
            self.server.set_page(name, data)
        self.server.set_page(harness.PANEL_PATH, PAGE)
        self.server.set_page("/app/other", OTHER)
        self.start_shell()
        r = self.wait_report("images")
        ok = lambda v=None: {"ok": True, "value": v}
        pixels = {"rgba": ok(PIXELS), "size": ok({"width": 3, "height": 2})}
        for key in ("made", "fromArray", "fromBody", "fromFile"):
            self.assertEqual(r[key], pixels, key)
        self.assertEqual(r["fromRgb"], {"rgba": ok([1, 2, 3, 255, 4, 5, 6, 255]), "size": ok({"width": 2, "height": 1})})
        b = {k: v.get("error") for k, v in r["bad"].items()}
        self.assertTrue(all(not v["ok"] for v in r["bad"].values()), r["bad"])
        self.assertEqual(b["zero"], "an image needs a width and a height of at least 1 (got 0 x 2)")
        self.assertEqual(b["huge"], "an image of 100000 x 100000 is too large (at most 16384 a side and 67108864 pixels)")
        self.assertEqual(b["short"], "the RGBA data of a 1 x 1 image is 4 bytes, not 3")
        self.assertEqual(b["not_byte"], "invalid args `rgba` for command `plugin:image|create`: invalid value: "
                                        "integer `256`, expected a byte (0 to 255)")
        self.assertEqual(b["no_width"], "invalid args `width` for command `plugin:image|create`: command "
                                        "plugin:image|create missing required key width")
        self.assertEqual(b["empty"], "the image bytes are empty")
        self.assertTrue(b["garbage"].startswith("the bytes are not an image this build can read"), b["garbage"])
        self.assertEqual(b["bomb"], "an image of 20000 x 20000 is too large (at most 16384 a side and 67108864 pixels)")
        self.assertEqual(b["missing"], "cannot read an image from %s: No such file or directory" % paths["missing"])
        self.assertEqual(b["directory"], "cannot read an image from %s: not a regular file" % self.tmp)
        self.assertEqual(b["fifo"], "cannot read an image from %s: not a regular file" % fifo)
        self.assertEqual(b["device"], "cannot read an image from /dev/zero: not a regular file")
        # Not the file before the NUL character (the rejection text shows it as U+FFFD).
        self.assertEqual(b["nul"], "cannot read an image from %s\ufffd.txt: the path holds a NUL character" % png_path)
        self.assertTrue(b["text"].startswith("cannot read an image from %s: the bytes are not an image" % text_path),
                        b["text"])
        self.assertEqual(b["unknown"], "resource 424242 is not held by this page")
        self.assertTrue(b["wrong_kind"].endswith("is a menu item, not an image"), b["wrong_kind"])

        # Another window's page cannot use or close the main page's image; the main page still can.
        other = self.wait_report("other")
        made = r["made"]
        self.assertEqual(other["size"]["error"], other["close"]["error"])
        self.assertRegex(other["size"]["error"], r"^resource \d+ is not held by this page$")
        self.server.set_page("/go/1", "ok")
        after = self.wait_report("after-other")
        self.assertEqual(after["size"], ok({"width": 3, "height": 2}))
        self.assertEqual(after["close"], ok())
        self.assertEqual(after["closed"]["error"], other["size"]["error"])
        self.assertEqual(after["close_again"]["error"], other["size"]["error"])
        self.assertTrue(after["close_bad"]["error"].startswith("invalid args `rid` for command `plugin:resources|close`"))

    def test_images_held_at_once_are_bounded(self):
        self.server.set_page("/big.png", blank_png(8192, 8000))
        self.server.set_page(harness.PANEL_PATH, HELD)
        shell = self.start_shell()
        r = self.wait_report("held", timeout=60)
        for key in ("first", "second", "again", "small"):
            self.assertTrue(r[key]["ok"], (key, r[key]))
        held = 2 * (8192 * 8000 * 4 + 1024)
        self.assertEqual(r["third"], {"ok": False, "error": "the images held at once take at most 536870912 bytes; "
                                      "this one needs 262145024 more than the %d held (close some first)" % held})
        self.assertEqual(r["closed"], {"ok": True, "value": None})
        self.assertIsNone(shell.proc.poll())


if __name__ == "__main__":
    harness.main()
