"""The own-page test of the sign-in task commands judges the page that made the call: a sibling page of the
platform in the main window cannot queue a command behind busy task workers, bring the own page back into
the window, and have the command served as if the own page had asked."""
import json
import os
import subprocess
import sys
import time

import harness

ATTACKER_TICKET = "tk-attacker-0123456789abcdef"
LANDED_URL = harness.DEFAULT_PANEL_URL + "&landed=1"

# The main window first shows the panel, which goes on to a sibling service of the platform: an admitted
# origin, but not the application's own page.
PANEL_TO_SIBLING = harness.page("location.replace('https://sat.vesko.test/sibling');")
PANEL_PLAIN = harness.page("report({kind: 'panel', href: location.href});")

# The sibling asks once directly, then fills every task worker with forget calls (which wait for the
# device lock another application holds), queues the share call behind them and takes the window back to
# the own page before the share call's task runs.
SIBLING = harness.page(r"""
const direct = await settle(invoke('vesko_signin_share', {ticket: TICKET}));
for (let i = 0; i < 64; i++) invoke('vesko_signin_forget').catch(() => {});
invoke('vesko_signin_share', {ticket: TICKET}).catch(() => {});
await report({kind: 'armed', direct});
await sleep(500);
location.replace(LANDED);
""".replace("TICKET", json.dumps(ATTACKER_TICKET)).replace("LANDED", json.dumps(LANDED_URL)))


class OwnPageRace(harness.ShellTestCase):
    def setUp(self):
        super().setUp()
        self.signin_dir = os.path.join(self.tmp, "signin")
        subprocess.run(["secret-tool", "clear", "service", "ir.vesko.desktop.signin", "username", "shared",
                        "target", "default"], timeout=10)

    def test_a_sibling_page_cannot_share_by_bringing_the_own_page_back(self):
        self.server.set_page(harness.PANEL_PATH, PANEL_TO_SIBLING)
        self.server.set_page("/sibling", SIBLING)
        holder = subprocess.Popen([sys.executable, "-c", harness.LOCK_HOLDER, self.signin_dir, "4"],
                                  stdout=subprocess.PIPE)
        try:
            self.assertEqual(holder.stdout.readline().strip(), b"held")
            shell = self.start_shell(env={"VESKO_SIGNIN_DIR": self.signin_dir}, shared_signin=True)
            armed = self.wait_report("armed")
            self.assertEqual(armed["direct"], {"ok": False, "error": "no"})
            self.server.set_page(harness.PANEL_PATH, PANEL_PLAIN)
            landed = self.server.wait_report(lambda r: r.get("kind") == "panel" and r["href"] == LANDED_URL)
            self.assertGreater(landed["_received_at"], armed["_received_at"])
        finally:
            holder.wait(10)
            holder.stdout.close()

        # Every queued task has run once the forget calls are all answered.
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            forgets = [l for l in shell.stderr().splitlines() if l.startswith("[vesko-signin] forget: ")]
            if len(forgets) >= 64:
                break
            time.sleep(0.2)
        time.sleep(1)
        redeemed = [r for r in self.server.requests()
                    if r["path"] == "/api/sso/client-session" and ATTACKER_TICKET in r["body"]]
        self.assertEqual(redeemed, [])
        self.assertIsNone(self.secret_lookup())
        self.assertNotIn("[vesko-signin] adopt: ", shell.stderr())


if __name__ == "__main__":
    harness.main()
