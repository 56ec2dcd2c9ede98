"""Menus built by the page in the real shell: model edits and their rejections, a menu bar in the
window and a popup, items chosen with real pointer clicks and an accelerator key, the chosen item
reaching the page, and the page's handles released with its document and refused to other windows."""
import harness
import x11_probe as x

MENU_PAGE = harness.page(r"""
const go = async (step) => { while (!(await fetch("/go/" + step, {cache: "no-store"})).ok) await sleep(100); };
const m = (cmd, args) => settle(invoke("plugin:menu|" + cmd, args));
const value = async (cmd, args) => { const r = await m(cmd, args); if (!r.ok) throw new Error(cmd + ": " + r.error); return r.value; };
const chosen = [];
await window.__VESKO_SHELL__.event.listen("app://menu", (e) => chosen.push(e.payload));
const waitChosen = async (n) => { for (let i = 0; i < 200 && chosen.length < n; i++) await sleep(50); return chosen.slice(); };
const barTop = async (want) => {
  for (let i = 0; i < 100; i++) {
    const p = (await settle(invoke("plugin:webview|webview_position"))).value;
    if ((p.y > 0) === want) return p.y;
    await sleep(50);
  }
  return -1;
};

// The model: make, fill and edit, with its rejections.
const open = await value("create_item", {text: "Open", id: "open", accelerator: "CmdOrCtrl+Shift+K"});
const quit = await value("create_item", {text: "Quit"});
const wrap = await value("create_item", {text: "Wrap", id: "wrap", checked: false});
const sep = await value("create_separator");
const file = await value("create_submenu", {text: "File", id: "file", items: [open]});
const edit = await value("create_submenu", {text: "Edit", id: "edit"});
const bar = await value("create_menu", {items: [file]});
const image = await value("create_item", {text: "no"});
const model = {
  append: await m("append_item", {rid: edit, item: sep}),
  prepend: await m("prepend_item", {rid: edit, item: wrap}),
  insert: await m("insert_item", {rid: edit, item: quit, position: 1}),
  past_end: await m("insert_item", {rid: edit, item: quit, position: 9}),
  list: await m("list_items", {rid: edit}),
  nest_self: await m("append_item", {rid: edit, item: edit}),
  nest_parent: await m("append_item", {rid: file, item: edit}).then(async (r) => [r, await m("append_item", {rid: edit, item: file})]),
  menu_in_menu: await m("append_item", {rid: edit, item: bar}),
  into_item: await m("append_item", {rid: open, item: quit}),
  unknown: await m("append_item", {rid: 999999, item: quit}),
  found: await m("find_item", {rid: bar, id: "wrap"}),
  not_found: await m("find_item", {rid: bar, id: "nothing"}),
  text: [await m("set_item_text", {rid: quit, text: "Exit"}), await m("item_text", {rid: quit})],
  enabled: [await m("set_item_enabled", {rid: quit, enabled: false}), await m("item_enabled", {rid: quit})],
  checked_plain: await m("set_item_checked", {rid: quit, checked: true}),
  bad_accelerator: await m("set_item_accelerator", {rid: quit, accelerator: "Ctrl+Hyper+Q"}),
  long_text: [await m("create_item", {text: "x".repeat(4097)}), await m("set_item_text", {rid: quit, text: "y".repeat(1 << 20)}),
              await m("create_submenu", {text: "z".repeat(4097)}), await m("item_text", {rid: quit}),
              await m("create_item", {text: "a", id: "i".repeat(4097)})],
  accelerator: await m("set_item_accelerator", {rid: quit, accelerator: "alt+f4"}),
  removed_at: await m("remove_item_at", {rid: edit, position: 0}),
  remove_missing: await m("remove_item", {rid: edit, item: wrap}),
  removed: await m("remove_item", {rid: file, item: edit}),
  window_menu_of_item: await m("set_window_menu", {rid: file}),
  after: await m("list_items", {rid: bar}),
};
await m("remove_item", {rid: edit, item: quit});
await m("close", {});
report({kind: "model", model, rids: {open, quit, wrap, sep, file, edit, bar}});

// The menu bar: File > Open, chosen with the pointer, then with the accelerator.
await value("set_window_menu", {rid: bar});
report({kind: "bar", top: await barTop(true)});
await go(1);
report({kind: "clicked", chosen: await waitChosen(1)});
await go(2);
report({kind: "key", chosen: await waitChosen(2)});

// A popup at a place, with a check item; then one at the pointer, dismissed.
const pop = await value("create_menu", {items: [wrap]});
report({kind: "popup", popup: await m("popup_menu", {rid: pop, at: {x: 100, y: 120}})});
await go(3);
const afterPopup = await waitChosen(3);
report({kind: "popup-chosen", chosen: afterPopup, checked: await m("item_checked", {rid: wrap})});
await go(4);
report({kind: "popup2", popup: await m("popup_menu", {rid: pop})});
await go(5);
// Closing a handle releases it; the bar goes when the window menu is taken away.
report({kind: "closed", pop, close: await settle(invoke("plugin:resources|close", {rid: pop})),
        again: await settle(invoke("plugin:resources|close", {rid: pop})),
        use: await m("list_items", {rid: pop}),
        unset: await m("set_window_menu", {rid: null}), top: await barTop(false),
        reset: await m("set_window_menu", {rid: bar}), top2: await barTop(true)});
await go(6);
sessionStorage.setItem("rids", JSON.stringify({bar, open}));
location.href = "/app/satellites?second";
""")

SECOND_PAGE = harness.page(r"""
const m = (cmd, args) => settle(invoke("plugin:menu|" + cmd, args));
const rids = JSON.parse(sessionStorage.getItem("rids"));
const top = (await settle(invoke("plugin:webview|webview_position"))).value.y;
report({kind: "second", top, old: await m("list_items", {rid: rids.bar}), text: await m("item_text", {rid: rids.open})});
""")


class CoreMenus(harness.ShellTestCase):
    def go(self, step):
        self.server.set_page("/go/%d" % step, "ok")

    def wait_popup(self, pid):
        """The one popup menu, once two looks in a row find it in the same place (GTK places it after mapping)."""
        seen = []

        def settled():
            now = x.popups(pid)
            seen.append(now)
            return now if len(now) == 1 and len(seen) > 1 and seen[-2] == now else None
        return x.wait_for(settled, "popup menu")

    def test_menus_from_the_page(self):
        self.server.set_page(harness.PANEL_PATH, MENU_PAGE)
        shell = self.start_shell(env={"GDK_SCALE": "1"})
        wid = x.main_window(shell.proc.pid)
        r = self.wait_report("model")
        m, rids = r["model"], r["rids"]
        ok = lambda v=None: {"ok": True, "value": v}
        bad = lambda text: {"ok": False, "error": text}
        for key in ("append", "prepend", "insert"):
            self.assertEqual(m[key], ok(), key)
        self.assertEqual(m["past_end"], bad("position 9 is past the end of submenu %d (3 items)" % rids["edit"]))
        self.assertEqual(m["list"], ok([
            {"rid": rids["wrap"], "kind": "check", "id": "wrap", "text": "Wrap", "enabled": True, "checked": False},
            {"rid": rids["quit"], "kind": "item", "id": str(rids["quit"]), "text": "Quit", "enabled": True},
            {"rid": rids["sep"], "kind": "separator"}]))
        self.assertEqual(m["nest_self"], bad("submenu %d cannot be nested into itself" % rids["edit"]))
        self.assertEqual(m["nest_parent"], [ok(), bad("submenu %d cannot be nested into itself" % rids["file"])])
        self.assertEqual(m["menu_in_menu"], bad("resource %d is a menu, not a menu item, submenu or separator"
                                                % rids["bar"]))
        self.assertEqual(m["into_item"], bad("resource %d is a menu item, not a menu or submenu" % rids["open"]))
        self.assertEqual(m["unknown"], bad("resource 999999 is not held by this page"))
        self.assertEqual(m["found"]["value"]["rid"], rids["wrap"])
        self.assertEqual(m["not_found"], ok(None))
        self.assertEqual(m["text"], [ok(), ok("Exit")])
        self.assertEqual(m["enabled"], [ok(), ok(False)])
        self.assertEqual(m["checked_plain"], bad("resource %d is a menu item, not a check menu item" % rids["quit"]))
        self.assertEqual(m["bad_accelerator"], bad("invalid accelerator `Ctrl+Hyper+Q`: `Hyper` is not a modifier"))
        too_long = "invalid args `text` for command `plugin:menu|%s`: a menu text is at most 4096 bytes, not %d"
        self.assertEqual(m["long_text"], [bad(too_long % ("create_item", 4097)), bad(too_long % ("set_item_text", 1 << 20)),
                                          bad(too_long % ("create_submenu", 4097)), ok("Exit"),
                                          bad("invalid args `id` for command `plugin:menu|create_item`: a menu id is "
                                              "at most 4096 bytes, not 4097")])
        self.assertEqual(m["accelerator"], ok())
        self.assertEqual(m["removed_at"]["value"]["rid"], rids["wrap"])
        self.assertEqual(m["remove_missing"], bad("check menu item %d is not in submenu %d" % (rids["wrap"], rids["edit"])))
        self.assertEqual(m["removed"], ok())
        self.assertEqual(m["window_menu_of_item"], bad("resource %d is a submenu, not a menu" % rids["file"]))
        self.assertEqual(m["after"], ok([{"rid": rids["file"], "kind": "submenu", "id": "file", "text": "File",
                                          "enabled": True}]))

        # The bar sits above the web view; a click on "File" opens it, a click on "Open" chooses it.
        top = self.wait_report("bar")["top"]
        self.assertGreater(top, 10)
        ix, iy, _, _ = x.geometry(wid)
        x.click(ix + 20, iy + top // 2)
        (menu_wid, (mx, my, mw, mh)), = self.wait_popup(shell.proc.pid)
        self.assertEqual((mx, my), (ix, iy + top), "the File menu drops from the bar")
        x.click(mx + mw // 2, my + mh // 2)
        self.go(1)
        opened = {"id": "open", "rid": rids["open"], "window": "main"}
        self.assertEqual(self.wait_report("clicked")["chosen"], [opened])
        x.wait_for(lambda: not x.popups(shell.proc.pid), "closed menu")
        x.xdotool("windowactivate", "--sync", wid)
        x.xdotool("key", "ctrl+shift+k")
        self.go(2)
        self.assertEqual(self.wait_report("key")["chosen"], [opened, opened])

        # The popup's top left corner is the given place in the window; its check item toggles.
        self.assertEqual(self.wait_report("popup")["popup"], ok())
        (menu_wid, (mx, my, mw, mh)), = self.wait_popup(shell.proc.pid)
        self.assertEqual((mx, my), (ix + 100, iy + 120))
        x.click(mx + mw // 2, my + mh // 2)
        self.go(3)
        r = self.wait_report("popup-chosen")
        self.assertEqual(r["chosen"][2], {"id": "wrap", "rid": rids["wrap"], "window": "main", "checked": True})
        self.assertEqual(r["checked"], ok(True))
        x.wait_for(lambda: not x.popups(shell.proc.pid), "closed popup")

        # Without a place it opens at the pointer (just below and right of it, as GTK puts context menus);
        # Escape dismisses it and nothing is chosen.
        x.xdotool("mousemove", ix + 300, iy + 200)
        self.go(4)
        self.assertEqual(self.wait_report("popup2")["popup"], ok())
        (menu_wid, (mx, my, mw, mh)), = self.wait_popup(shell.proc.pid)
        self.assertEqual((mx, my), (ix + 301, iy + 201))
        x.xdotool("key", "Escape")
        x.wait_for(lambda: not x.popups(shell.proc.pid), "dismissed popup")
        self.go(5)
        r = self.wait_report("closed")
        self.assertEqual(r["close"], ok())
        self.assertEqual(r["again"], bad("resource %d is not held by this page" % r["pop"]))
        self.assertEqual(r["use"], bad("resource %d is not held by this page" % r["pop"]))
        self.assertEqual(r["unset"], ok())
        self.assertEqual(r["top"], 0)
        self.assertEqual(r["reset"], ok())
        self.assertGreater(r["top2"], 10)

        # A new document: the old one's handles are gone and so is its menu bar.
        self.server.set_page(harness.PANEL_PATH, SECOND_PAGE)
        self.go(6)
        r = self.wait_report("second")
        self.assertEqual(r["top"], 0)
        self.assertEqual(r["old"], bad("resource %d is not held by this page" % rids["bar"]))
        self.assertEqual(r["text"], bad("resource %d is not held by this page" % rids["open"]))


if __name__ == "__main__":
    harness.main()
