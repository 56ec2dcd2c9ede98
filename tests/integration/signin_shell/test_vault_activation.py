"""A Secret Service that the session bus can start but that is not running yet (a desktop whose keyring is
activated on first use) is started by the shell's vault access rather than read as missing.
Runs with VESKO_TEST_KEYRING_ACTIVATABLE=1."""
import subprocess
import unittest

import harness


def secret_service_running():
    p = subprocess.run(["gdbus", "call", "--session", "-d", "org.freedesktop.DBus", "-o", "/org/freedesktop/DBus",
                        "-m", "org.freedesktop.DBus.NameHasOwner", "org.freedesktop.secrets"],
                       capture_output=True, text=True, timeout=10)
    return p.stdout.strip() == "(true,)"


class VaultActivation(harness.ShellTestCase):
    def test_state_mode_starts_an_activatable_secret_service(self):
        self.assertFalse(secret_service_running())
        status, out, err = self.run_shell("--vesko-signin-state", env={"VESKO_SIGNIN_DIR": self.tmp + "/signin"})
        self.assertEqual((status, out, err), (0, "shared sign-in: signed out\n", ""))
        self.assertTrue(secret_service_running())


if __name__ == "__main__":
    harness.main()
