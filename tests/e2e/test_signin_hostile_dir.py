"""A sign-in directory that is not a real directory of this user, in the real shell: the record commands
answer "busy", the marker reads 0 and is not written, nothing is made or changed through the directory,
and one "[vesko-signin]" line says why. (A directory of another user is tested in the sign-in library's
unit tests, which run as root; this sandbox maps a single user.)"""
import json
import os

import harness

RECORD = {"v": 1, "user_id": "user-7", "refresh_token": "rt-stored-0123456789abcdef", "updated_at": 1}

PAGE = harness.page(r"""
const results = {};
for (const [cmd, args] of [['vesko_signin_mint', {access: 'acc'}], ['vesko_signin_share', {ticket: 'tk-0123456789abcdef'}],
                           ['vesko_signin_forget', {}], ['vesko_signin_state', {}]]) {
  results[cmd] = await settle(invoke(cmd, args));
}
await sleep(3500);  // two rounds of the signed-out watcher
report({kind: 'done', results});
""")


class HostileSigninDir(harness.ShellTestCase):
    def test_a_planted_link_is_not_used(self):
        target = os.path.join(self.tmp, "elsewhere")
        os.makedirs(target)
        os.chmod(target, 0o755)
        with open(os.path.join(target, "signed-out-at"), "w") as f:
            f.write("1700000000000\n")
        planted = os.path.join(self.tmp, "vesko-signin-planted")
        os.symlink(target, planted)
        self.secret_store(json.dumps(RECORD))
        self.server.set_page(harness.PANEL_PATH, PAGE)

        shell = self.start_shell(env={"VESKO_SIGNIN_DIR": planted}, shared_signin=True)
        done = self.server.wait_report(lambda r: r.get("kind") == "done", timeout=40)
        results = done["results"]
        for cmd in ("vesko_signin_mint", "vesko_signin_share", "vesko_signin_forget"):
            self.assertEqual(results[cmd], {"ok": False, "error": "busy"}, cmd)
        # Reading the vault needs no directory: the record is still there, and still signed in.
        self.assertEqual(results["vesko_signin_state"], {"ok": True, "value": {"signed_in": True}})
        self.assertEqual(json.loads(self.secret_lookup()), RECORD)

        self.assertEqual(sorted(os.listdir(target)), ["signed-out-at"])
        with open(os.path.join(target, "signed-out-at")) as f:
            self.assertEqual(f.read(), "1700000000000\n")
        self.assertEqual(os.stat(target).st_mode & 0o777, 0o755)
        self.assertTrue(os.path.islink(planted))
        # The watcher read the marker as 0: it did not take the other directory's marker for a sign-out.
        lines = [l for l in shell.stderr().splitlines() if l.startswith("[vesko-signin]")]
        self.assertNotIn("[vesko-signin] signed out elsewhere: clearing this app's cookies and showing the "
                         "sign-in wall", lines)
        self.assertEqual([l for l in lines if "sign-in directory" in l],
                         ["[vesko-signin] sign-in directory not used: %s is a symbolic link" % planted], lines)
        self.assertIn("[vesko-signin] start: own sign-in (busy)", lines)


if __name__ == "__main__":
    harness.main()
