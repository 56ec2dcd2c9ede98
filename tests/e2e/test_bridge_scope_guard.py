"""The launcher scope guard in the real shell: real navigations to the platform's launcher page ("/")
are sent back to the window's start address, within the bounce limit."""
import time

import harness

RECORD = "vesko.scope.bounce"

# The panel goes to the launcher once, then reports where it came back to.
VISITING_PANEL = r"""
const visits = Number(sessionStorage.getItem("visits") || 0) + 1;
sessionStorage.setItem("visits", String(visits));
if (visits === 1) {
  await sleep(200);  // past the load event, so that the visit adds a history entry
  location.href = "/";
  return;
}
await report({kind: "panel", href: location.href, visits, length: history.length,
              record: JSON.parse(sessionStorage.getItem("%s"))});
""" % RECORD

# The launcher reports once it has stayed a while (a page the guard replaces never gets that far).
STAYING_LAUNCHER = r"""
await sleep(1500);
let record;
try { record = JSON.parse(sessionStorage.getItem("%s")); } catch (e) { record = "storage refused"; }
await report({kind: "launcher", href: location.href, record});
""" % RECORD


class ScopeGuard(harness.ShellTestCase):
    def count(self, path):
        return len(self.server.requests(path))

    def test_the_launcher_sends_the_main_window_back_to_its_panel(self):
        self.server.set_page(harness.PANEL_PATH, harness.page(VISITING_PANEL))
        self.server.set_page("/", harness.page(""))
        self.start_shell()
        r = self.wait_report("panel")
        self.assertEqual(r["href"], harness.DEFAULT_PANEL_URL)
        self.assertEqual(r["visits"], 2)
        self.assertEqual(r["length"], 2)  # the launcher's entry was replaced
        self.assertEqual(r["record"]["n"], 1)
        self.assertEqual(self.count("/"), 1)

    def test_a_start_address_that_ends_on_the_launcher_bounces_three_times(self):
        self.server.set_route(harness.PANEL_PATH, status=302, headers={"Location": "/"}, body_text="",
                              content_type="text/plain")
        self.server.set_page("/", harness.page(STAYING_LAUNCHER))
        self.start_shell()
        r = self.wait_report("launcher")
        time.sleep(2)  # a fourth bounce would have happened by now
        self.assertEqual(r["href"], "https://app.vesko.test/")
        self.assertEqual(r["record"]["n"], 3)
        self.assertEqual(self.count(harness.PANEL_PATH), 4)  # the start and three bounces
        self.assertEqual(self.count("/"), 4)
        self.assertEqual(len([x for x in self.server.reports() if x.get("kind") == "launcher"]), 1)

    def test_without_session_storage_the_address_counts_two_bounces(self):
        # The panel sends the window to the launcher, keeping its query; the launcher's document has an
        # opaque origin, where session storage is refused.
        self.server.set_page(harness.PANEL_PATH, harness.page('location.href = "/" + location.search;'))
        self.server.set_page("/", harness.page(STAYING_LAUNCHER),
                             headers={"Content-Security-Policy": "sandbox allow-scripts"})
        self.start_shell()
        r = self.wait_report("launcher")
        time.sleep(2)
        self.assertEqual(r["record"], "storage refused")
        self.assertEqual(r["href"], "https://app.vesko.test/?standalone=1&sv=1.0.0.12&vkb=2")
        self.assertEqual([q["query"] for q in self.server.requests(harness.PANEL_PATH)],
                         ["standalone=1&sv=1.0.0.12", "standalone=1&sv=1.0.0.12&vkb=1",
                          "standalone=1&sv=1.0.0.12&vkb=2"])
        self.assertEqual(self.count("/"), 3)

    def test_an_opened_window_goes_back_to_the_built_in_panel(self):
        # The main window runs on a command-line address; the window it opens still has the built-in
        # panel address as its start address.
        main_address = "https://app.vesko.test/app/other?cli=1"
        self.server.set_page("/app/other", harness.page(r"""
            const opened = await settle(invoke("vesko_open_window",
                {url: "https://app.vesko.test/app/games?from=main", label: "vesko-battle-1"}));
            await report({kind: "main", panel: window.__VK_PANEL_URL, opened});
        """))
        self.server.set_page("/app/games", harness.page(r"""
            await report({kind: "games", panel: window.__VK_PANEL_URL, boot: typeof window.__VK_BOOT_LANG});
            location.href = "/";
        """))
        self.server.set_page(harness.PANEL_PATH, harness.page(r"""
            await report({kind: "panel", href: location.href, boot: typeof window.__VK_BOOT_LANG});
        """))
        self.server.set_page("/", harness.page(""))
        self.start_shell(main_address)
        main = self.wait_report("main")
        self.assertEqual(main["panel"], main_address)
        self.assertEqual(main["opened"], {"ok": True, "value": None})
        games = self.wait_report("games")
        self.assertEqual(games, dict(games, panel=harness.DEFAULT_PANEL_URL, boot="undefined"))
        panel = self.wait_report("panel")
        self.assertEqual(panel["href"], harness.DEFAULT_PANEL_URL)
        self.assertEqual(panel["boot"], "undefined")  # in the opened window


if __name__ == "__main__":
    harness.main()
