"""Who may call through the invoke bridge, tried as hostile pages would in the real shell: the calling
document's own origin decides (a sandboxed document's is opaque and matches no grant), only the top frame
has the page API and no frame has any other channel, and nothing a page replaces or erases (document.open,
prototypes, globals) lets it read a key or change what a call is attributed to. Arguments nested beyond the
bridge's limit are refused with a clear text and the shell lives on."""
import json

import harness

ACL = "Command %s not allowed by ACL"

# What a frame can reach: its own page API, a script message handler, its parent's page API, and the
# relay channel of DOM events that pages once had. Posts its findings to the top window.
FRAME_PROBE = r"""
(async () => {
  const r = {name: NAME, api: typeof window.__VESKO_SHELL__, webkit: typeof window.webkit, origin: self.origin};
  let parentApi = null;
  try { parentApi = parent.__VESKO_SHELL__; r.parent_api = typeof parentApi; } catch (e) { r.parent_api = 'blocked'; }
  if (parentApi) {
    r.parent_call = await parentApi.core.invoke('vesko_app_ready').then((value) => ({ok: true, value}),
                                                                      (e) => ({ok: false, error: e.message}));
  }
  r.forged = await new Promise((resolve) => {
    addEventListener('vesko:answer', () => resolve('answered'), true);
    document.dispatchEvent(new CustomEvent('vesko:call', {cancelable: true,
      detail: '{"id":1,"cmd":"vesko_app_ready","key":"k","args":{}}'}));
    setTimeout(() => resolve('no answer'), 300);
  });
  parent.postMessage(r, '*');
})();
"""


def probe_script(name_js):
    return "<script>const NAME = %s;%s</script>" % (name_js, FRAME_PROBE)


FRAME_PAGE = "<!doctype html><html><body>%s</body></html>" % probe_script(
    "new URLSearchParams(location.search).get('name')")

# The panel page: its own calls, then a frame of each kind, each reporting what it could do.
PANEL = harness.page(r"""
const frames = {};
addEventListener('message', (e) => { if (e.data && e.data.name) frames[e.data.name] = e.data; });
const ready = await settle(invoke('vesko_app_ready'));
const probe = (name) => "<script>const NAME = " + JSON.stringify(name) + ";" + PROBE + "</scr" + "ipt>";
const add = (name, set) => { const f = document.createElement('iframe'); set(f); document.body.appendChild(f); return f; };
add('same-origin', (f) => { f.src = '/fw-frame?name=same-origin'; });
add('cross-origin', (f) => { f.src = 'https://sat.vesko.test/fw-frame?name=cross-origin'; });
add('sandboxed', (f) => { f.sandbox = 'allow-scripts'; f.src = '/fw-frame?name=sandboxed'; });
add('sandboxed-same-origin', (f) => { f.sandbox = 'allow-scripts allow-same-origin'; f.src = '/fw-frame?name=sandboxed-same-origin'; });
add('srcdoc', (f) => { f.srcdoc = probe('srcdoc'); });
add('sandboxed-srcdoc', (f) => { f.sandbox = 'allow-scripts'; f.srcdoc = probe('sandboxed-srcdoc'); });
add('data', (f) => { f.src = 'data:text/html,' + encodeURIComponent(probe('data')); });
add('blob', (f) => { f.src = URL.createObjectURL(new Blob([probe('blob')], {type: 'text/html'})); });
const blank = add('about-blank', () => {});
const s = blank.contentDocument.createElement('script');
s.textContent = "const NAME = 'about-blank';" + PROBE;
blank.contentDocument.body.appendChild(s);
for (let i = 0; i < 300 && Object.keys(frames).length < 9; i++) await sleep(50);
await report({kind: 'panel', origin: self.origin, ready, frames});
location.replace('/app/sandboxed');
""".replace("PROBE", json.dumps(FRAME_PROBE)))

# The same host, served with a sandbox policy: an opaque origin, though the address is the panel's.
SANDBOXED_TOP = harness.page(r"""
await report({kind: 'sandboxed-top', origin: self.origin, location_origin: location.origin,
              api: typeof window.__VESKO_SHELL__,
              ready: await settle(invoke('vesko_app_ready')),
              name: await settle(invoke('plugin:app|name')),
              share: await settle(invoke('vesko_signin_share', {ticket: 'tk-chosen'})),
              forget: await settle(invoke('vesko_signin_forget'))});
location.replace('https://evil.test/foreign');
""")

# A foreign top page erases every listener, then calls, and holds a sandboxed frame of the panel host.
FOREIGN_TOP = harness.page(r"""
const seen = [];
document.open();
document.write('<!doctype html><body>foreign</body>');
document.close();
addEventListener('vesko:call', (e) => seen.push(String(e.detail)), true);
const calls = {ready: await settle(invoke('vesko_app_ready')), forget: await settle(invoke('vesko_signin_forget')),
               open: await settle(invoke('vesko_open_window', {url: 'https://app.vesko.test/x'}))};
const framed = await new Promise((resolve) => {
  addEventListener('message', (e) => resolve(e.data));
  const f = document.createElement('iframe');
  f.sandbox = 'allow-scripts';
  f.src = 'https://app.vesko.test/fw-frame?name=boxed-in-foreign';
  document.body.appendChild(f);
  setTimeout(() => resolve(null), 10000);
});
await report({kind: 'foreign', origin: self.origin, api: typeof window.__VESKO_SHELL__, calls, framed, seen});
location.replace('https://app.vesko.test/app/tricks');
""")

# The panel host's own page replaces what the page API could lean on, before and after document.open(),
# and records every use of the replacements while its calls are made.
TRICKS = harness.page(r"""
const keep = {JSON, Promise, Object, CustomEvent, fetch: window.fetch.bind(window), then: Promise.prototype.then,
              dispatch: EventTarget.prototype.dispatchEvent, listen: EventTarget.prototype.addEventListener};
const used = [];
const send = (o) => keep.fetch('/__test/report', {method: 'POST', body: keep.JSON.stringify(o), keepalive: true});
const outcome = (p) => keep.then.call(p, (value) => ({ok: true, value}),
                                       (e) => ({ok: false, error: String(e && e.message)}));
function replaceAll(when) {
  EventTarget.prototype.dispatchEvent = function (e) { used.push(when + ' dispatchEvent ' + e.type); return keep.dispatch.call(this, e); };
  EventTarget.prototype.addEventListener = function (t) { used.push(when + ' addEventListener ' + t); return keep.listen.apply(this, arguments); };
  window.CustomEvent = function () { used.push(when + ' CustomEvent'); return new keep.CustomEvent(...arguments); };
  window.JSON = {stringify: (...a) => { used.push(when + ' stringify'); return keep.JSON.stringify(...a); },
                 parse: (...a) => { used.push(when + ' parse'); return keep.JSON.parse(...a); }};
  window.Promise = function () { used.push(when + ' Promise'); return new keep.Promise(...arguments); };
  keep.Promise.prototype.then = ((then) => function () { used.push(when + ' then'); return then.apply(this, arguments); })(keep.Promise.prototype.then);
  window.Object = function () { used.push(when + ' Object'); return keep.Object(...arguments); };
  keep.Object.defineProperty = ((d) => function () { used.push(when + ' defineProperty'); return d.apply(this, arguments); })(keep.Object.defineProperty);
  keep.Object.freeze = ((f) => function () { used.push(when + ' freeze'); return f.apply(this, arguments); })(keep.Object.freeze);
}
const api = window.__VESKO_SHELL__;
replaceAll('before');
const before = await outcome(api.core.invoke('vesko_app_ready'));
const apiUsedBefore = used.splice(0);
document.open();
document.write('<!doctype html><body>rewritten</body>');
document.close();
const afterOpen = await outcome(window.__VESKO_SHELL__.core.invoke('vesko_app_ready'));
const sameApi = window.__VESKO_SHELL__ === api;
replaceAll('after');
const after = await outcome(window.__VESKO_SHELL__.core.invoke('plugin:app|name'));
let got = null;
const unlisten = await window.__VESKO_SHELL__.event.listen('fw-tricks', (e) => { got = e.payload; });
await window.__VESKO_SHELL__.event.emit('fw-tricks', {n: 1});
for (let i = 0; i < 100 && got === null; i++) await new keep.Promise((r) => setTimeout(r, 20));
await unlisten();
const apiUsedAfter = used.splice(0);
await send({kind: 'tricks', before, afterOpen, sameApi, after, event: got, apiUsedBefore, apiUsedAfter,
            body: document.body.textContent});
""")

# Arguments nested beyond the limit, with the largest a page can build, then an ordinary call.
DEEP = harness.page(r"""
const nest = (n) => { let v = 1; for (let i = 0; i < n; i++) v = i % 2 ? {k: v} : [v]; return v; };
const emit = (payload) => settle(invoke('plugin:event|emit', {event: 'fw-deep', payload}));
let delivered = null;
await window.__VESKO_SHELL__.event.listen('fw-deep', (e) => { delivered = e.payload; });
const within = await emit(nest(200));
for (let i = 0; i < 100 && delivered === null; i++) await sleep(20);
let depth = 0;
for (let v = delivered; v !== 1 && v !== null && depth <= 300; depth++) v = Array.isArray(v) ? v[0] : v.k;
await report({kind: 'deep', within, delivered_depth: depth,
              over: await emit(nest(300)),
              huge: await emit(nest(1000000)),
              text: await emit('['.repeat(1000000)),
              after: await settle(invoke('vesko_app_ready'))});
""")

# Arguments and names the page API cannot send as they are: each call is refused in the page, with the
# engine's own reason, and no other command runs in its place.
UNSENDABLE = harness.page(r"""
const api = window.__VESKO_SHELL__.core;
const revoked = Proxy.revocable({}, {});
revoked.revoke();
const cycle = {};
cycle.self = cycle;
const cases = {
  throwing_getter: () => api.invoke('vesko_app_ready', {get x() { throw new Error('boom'); }}),
  throwing_to_json: () => api.invoke('vesko_app_ready', {toJSON() { throw new Error('late'); }}),
  revoked_proxy: () => api.invoke('vesko_app_ready', revoked.proxy),
  cycle: () => api.invoke('vesko_app_ready', cycle),
  bigint: () => api.invoke('vesko_app_ready', {n: 1n}),
  symbol: () => api.invoke('vesko_app_ready', Symbol('s')),
  name_with_nul: () => api.invoke('vesko_app_ready\u0000x'),
  name_not_text: () => api.invoke({toString() { return 'vesko_app_ready'; }}),
};
const out = {};
for (const [name, call] of Object.entries(cases)) out[name] = await settle(call());
out.after = await settle(api.invoke('vesko_app_ready'));
await report({kind: 'unsendable', out});
""")


class BridgeCallers(harness.ShellTestCase):
    def test_each_caller_gets_its_verdict(self):
        self.server.set_page(harness.PANEL_PATH, PANEL)
        self.server.set_page("/fw-frame", FRAME_PAGE)
        self.server.set_page("/app/sandboxed", SANDBOXED_TOP,
                             headers={"Content-Security-Policy": "sandbox allow-scripts"})
        self.server.set_page("/foreign", FOREIGN_TOP)
        self.server.set_page("/app/tricks", TRICKS)
        shell = self.start_shell()

        panel = self.wait_report("panel")
        self.assertEqual(panel["origin"], "https://app.vesko.test")
        self.assertEqual(panel["ready"], {"ok": True, "value": None})
        no_api = {"api": "undefined", "webkit": "undefined", "forged": "no answer"}
        # Frames of another origin, and every sandboxed one, reach nothing that calls.
        isolated = {"parent_api": "blocked", **no_api}
        # A frame of the top document's own origin can script that document anyway (same-origin policy):
        # what it reaches is the top document's page API, and the call is the top document's.
        same_origin = {"parent_api": "object", "parent_call": {"ok": True, "value": None}, **no_api}
        verdicts = {
            "same-origin": ("https://app.vesko.test", same_origin),
            "sandboxed-same-origin": ("https://app.vesko.test", same_origin),
            "srcdoc": ("https://app.vesko.test", same_origin),
            "about-blank": ("https://app.vesko.test", same_origin),
            "blob": ("https://app.vesko.test", same_origin),
            "cross-origin": ("https://sat.vesko.test", isolated),
            "sandboxed": ("null", isolated),
            "sandboxed-srcdoc": ("null", isolated),
            "data": ("null", isolated),
        }
        self.assertEqual(sorted(panel["frames"]), sorted(verdicts))
        for name, (origin, verdict) in verdicts.items():
            self.assertEqual(panel["frames"][name], {"name": name, "origin": origin, **verdict}, name)

        top = self.wait_report("sandboxed-top")
        self.assertEqual((top["origin"], top["location_origin"]), ("null", "https://app.vesko.test"))
        self.assertEqual(top["api"], "object")
        for cmd, key in (("vesko_app_ready", "ready"), ("plugin:app|name", "name"),
                         ("vesko_signin_share", "share"), ("vesko_signin_forget", "forget")):
            self.assertEqual(top[key], {"ok": False, "error": ACL % cmd}, key)

        foreign = self.wait_report("foreign")
        self.assertEqual((foreign["origin"], foreign["api"]), ("https://evil.test", "object"))
        self.assertEqual(foreign["calls"], {
            "ready": {"ok": False, "error": ACL % "vesko_app_ready"},
            "forget": {"ok": False, "error": ACL % "vesko_signin_forget"},
            "open": {"ok": False, "error": ACL % "vesko_open_window"}})
        self.assertEqual(foreign["framed"], {"name": "boxed-in-foreign", "origin": "null", **isolated})
        self.assertEqual(foreign["seen"], [])

        tricks = self.wait_report("tricks")
        self.assertEqual(tricks["before"], {"ok": True, "value": None})
        self.assertEqual(tricks["afterOpen"], {"ok": True, "value": None})
        self.assertTrue(tricks["sameApi"])
        self.assertEqual(tricks["after"], {"ok": True, "value": "Vesko-satellites"})
        self.assertEqual(tricks["event"], {"n": 1})
        self.assertEqual(tricks["body"], "rewritten")
        # The page API used none of the replacements: nothing of it passes through page-world code.
        self.assertEqual(tricks["apiUsedBefore"], [])
        self.assertEqual(tricks["apiUsedAfter"], [])
        self.assertIsNone(shell.proc.poll())

    def test_deep_arguments_are_refused_and_the_shell_lives(self):
        self.server.set_page(harness.PANEL_PATH, DEEP)
        shell = self.start_shell()
        deep = self.wait_report("deep", timeout=60)
        self.assertEqual(deep["within"], {"ok": True, "value": None})
        self.assertEqual(deep["delivered_depth"], 200)
        self.assertEqual(deep["over"], {"ok": False, "error":
                                        "invoke: the arguments of plugin:event|emit nest deeper than 256 levels"})
        # The page's own engine cannot even write this one out; the call is refused in the page.
        self.assertFalse(deep["huge"]["ok"])
        self.assertTrue(deep["huge"]["error"].startswith(
            "invoke: the arguments of plugin:event|emit cannot be sent: RangeError"), deep["huge"])
        self.assertEqual(deep["text"], {"ok": True, "value": None})  # brackets in a text are only text
        self.assertEqual(deep["after"], {"ok": True, "value": None})
        self.assertIsNone(shell.proc.poll())

    def test_unsendable_arguments_and_names_are_refused(self):
        self.server.set_page(harness.PANEL_PATH, UNSENDABLE)
        shell = self.start_shell()
        out = self.wait_report("unsendable")["out"]
        sent = "invoke: the arguments of vesko_app_ready cannot be sent: "
        refused = lambda text: {"ok": False, "error": text}
        self.assertEqual(out, {
            "throwing_getter": refused(sent + "Error: boom"),
            "throwing_to_json": refused(sent + "Error: late"),
            "revoked_proxy": refused(sent + "TypeError: Proxy has already been revoked. No more operations are "
                                            "allowed to be performed on it"),
            "cycle": refused(sent + "TypeError: JSON.stringify cannot serialize cyclic structures."),
            "bigint": refused(sent + "TypeError: JSON.stringify cannot serialize BigInt."),
            "symbol": refused(sent + "not a JSON value"),
            "name_with_nul": refused("invoke: the command name is not valid text"),
            "name_not_text": refused("invoke: the command name must be a string"),
            "after": {"ok": True, "value": None},
        })
        self.assertIsNone(shell.proc.poll())


if __name__ == "__main__":
    harness.main()
