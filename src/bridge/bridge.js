// Runs at document start in the top frame of every page a shell window loads, after the page globals
// of the window's init script. Two independent parts, each in its own scope; neither throws into the
// page, and together they leave only __VESKO_DESKTOP_BRIDGE_INSTALLED__, __VESKO_DESKTOP__,
// __VK_SCOPE_GUARD__ and __vkScopeTarget on window.

// Speech bridge: panel pages written for the mobile shell post "vesko.tts.*" messages to
// window.parent, which in a top-level window is the window itself. Answer them with the shell's
// speech commands.
(function () {
  "use strict";
  try {
    if (window.__VESKO_DESKTOP_BRIDGE_INSTALLED__) return;
    window.__VESKO_DESKTOP_BRIDGE_INSTALLED__ = true;
    window.__VESKO_DESKTOP__ = true;

    const PLATFORM_DOMAIN = "@PLATFORM_DOMAIN@";
    const MAX_TEXT = 400;
    const PageURL = window.URL;
    let nativeTtsProbed = false;
    let nativeTtsAvailable = false;

    // The framework's invoke, or null when the page API is missing or the call throws at once.
    const invoke = (cmd, args) => {
      try {
        const api = window.__VESKO_SHELL__;
        const core = api && api.core;
        if (!core || typeof core.invoke !== "function") return null;
        return core.invoke(cmd, args);
      } catch (e) {
        return null;
      }
    };

    const isThenable = (p) => {
      try {
        return !!p && typeof p.then === "function";
      } catch (e) {
        return false;
      }
    };

    // Calls a command whose outcome nobody looks at; its rejection is swallowed here.
    const fire = (cmd, args) => {
      const p = invoke(cmd, args);
      if (isThenable(p)) {
        try {
          p.then(null, () => {});
        } catch (e) {
          // nothing to do
        }
      }
    };

    const isTrustedOrigin = (origin) => {
      if (origin === location.origin) return true;
      let host;
      try {
        host = new PageURL(origin).hostname;
      } catch (e) {
        return false;
      }
      return host === PLATFORM_DOMAIN || host.endsWith("." + PLATFORM_DOMAIN) ||
        host === "localhost" || host === "127.0.0.1";
    };

    // Asks the shell once per document; while that first answer is pending the value known is false.
    const probeNativeTts = () => {
      if (nativeTtsProbed) return Promise.resolve(nativeTtsAvailable);
      nativeTtsProbed = true;
      const p = invoke("tts_available", {});
      if (!isThenable(p)) {
        nativeTtsAvailable = false;
        return Promise.resolve(false);
      }
      return new Promise((resolve) => {
        const settle = (value) => {
          nativeTtsAvailable = value;
          resolve(value);
        };
        try {
          p.then((found) => settle(!!found), () => settle(false));
        } catch (e) {
          settle(false);
        }
      });
    };

    const whenAvailable = (then) => {
      probeNativeTts().then((available) => {
        if (!available) return;
        try {
          then();
        } catch (e) {
          // nothing to do
        }
      });
    };

    // The first MAX_TEXT UTF-16 code units, one fewer when the cut would split a surrogate pair:
    // half a character cannot travel to the shell as JSON, and the whole call would be refused.
    const cut = (text) => {
      const head = text.slice(0, MAX_TEXT);
      return /[\uD800-\uDBFF]$/.test(head) ? head.slice(0, -1) : head;
    };

    const speak = (data) => {
      const text = typeof data.text === "string" ? cut(data.text).trim() : "";
      if (!text) return;
      const lang = typeof data.lang === "string" ? data.lang : "fa-IR";
      const rate = typeof data.rate === "number" && data.rate > 0 && data.rate <= 2 ? data.rate : 1.0;
      whenAvailable(() => fire("tts_speak", { text, lang, rate }));
    };

    const pong = (event) => {
      const target = event.source || window;
      const targetOrigin = event.origin === "null" ? "*" : event.origin;
      whenAvailable(() => target.postMessage({ type: "vesko.tts.pong" }, targetOrigin));
    };

    const onMessage = (event) => {
      const data = event.data;
      if (!data || typeof data.type !== "string" || !data.type.startsWith("vesko.tts.")) return;
      if (!isTrustedOrigin(event.origin)) return;
      switch (data.type) {
        case "vesko.tts.speak":
          speak(data);
          break;
        case "vesko.tts.stop":
          if (nativeTtsAvailable) fire("tts_stop", {});
          break;
        case "vesko.tts.ping":
          pong(event);
          break;
        default:
          break;
      }
    };

    window.addEventListener("message", (event) => {
      try {
        onMessage(event);
      } catch (e) {
        // a message the bridge cannot read is not ours
      }
    });
  } catch (e) {
    // the page loads without the bridge
  }
})();

// Launcher scope guard: when the top frame, on the panel's own origin, lands on the platform's
// launcher entry page (or on a page that entry page sent it to), send it back to its start address
// __VK_PANEL_URL. A bounce limit stops a start address that itself ends on the launcher from
// bouncing for ever.
(function () {
  "use strict";
  try {
    if (window.__VK_SCOPE_GUARD__) return;
    window.__VK_SCOPE_GUARD__ = true;

    const PageURL = window.URL;
    const KEEP_PARAMS = ["auth", "next", "redirect", "share", "vesko_sso", "signin", "login", "ticket"];
    const LAUNCHER_ENTRY_PATHS = ["", "/", "/index.html", "/index.htm", "/home"];
    const BOUNCE_KEY = "vesko.scope.bounce";
    const BOUNCE_WINDOW_MS = 15000;
    const MAX_BOUNCES = 3;
    const MAX_FALLBACK_BOUNCES = 2;

    const parse = (text) => {
      try {
        return new PageURL(text);
      } catch (e) {
        return null;
      }
    };
    const isLauncherEntry = (path) => LAUNCHER_ENTRY_PATHS.includes(path);
    // Opaque origins ("null") are never the same origin as anything.
    const sameOrigin = (a, b) => a.origin !== "null" && a.origin === b.origin;

    // The address to go back to, or "" to leave the window alone.
    const scopeTarget = (start, here, referrer) => {
      try {
        const startUrl = parse(start);
        const hereUrl = parse(here);
        if (!startUrl || !hereUrl) return "";
        if (!sameOrigin(hereUrl, startUrl)) return "";
        const own = /^\/app\/[^/]+/.exec(startUrl.pathname);
        if (!own) return "";
        const panel = own[0];
        if (panel === "/app/browser") return "";
        const path = hereUrl.pathname;
        if (path === panel || path.startsWith(panel + "/")) return "";
        if (KEEP_PARAMS.some((key) => hereUrl.searchParams.has(key))) return "";
        if (isLauncherEntry(path)) return startUrl.href;
        if (referrer) {
          const from = parse(referrer);
          if (from && sameOrigin(from, startUrl) && isLauncherEntry(from.pathname)) return startUrl.href;
        }
        return "";
      } catch (e) {
        return "";
      }
    };
    window.__vkScopeTarget = scopeTarget;

    if (window.top !== window) return;
    const start = window.__VK_PANEL_URL;
    if (typeof start !== "string" || !start) return;
    const here = location.href;
    let referrer = "";
    try {
      referrer = document.referrer || "";
    } catch (e) {
      referrer = "";
    }
    const target = scopeTarget(start, here, referrer);
    if (!target) return;

    let counted;
    try {
      const now = Date.now();
      let n = 0;
      const stored = window.sessionStorage.getItem(BOUNCE_KEY);
      if (stored) {
        const record = JSON.parse(stored);
        if (record && typeof record.t === "number" && now - record.t < BOUNCE_WINDOW_MS &&
            typeof record.n === "number") {
          n = record.n | 0;
        }
      }
      if (n >= MAX_BOUNCES) return;
      window.sessionStorage.setItem(BOUNCE_KEY, JSON.stringify({ n: n + 1, t: now }));
      counted = true;
    } catch (e) {
      counted = false;
    }
    if (counted) {
      location.replace(target);
      return;
    }

    // No usable session storage: count the bounces in the address itself.
    const mark = /[?&]vkb=(\d+)/.exec(here);
    const seen = mark ? Number(mark[1]) | 0 : 0;
    if (seen >= MAX_FALLBACK_BOUNCES) return;
    const back = new PageURL(target);
    back.searchParams.set("vkb", String(seen + 1));
    location.replace(back.href);
  } catch (e) {
    // the page loads unguarded
  }
})();
