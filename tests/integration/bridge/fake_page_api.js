// Stands in for the framework's page API in the test web views. Runs at document start in the top
// frame, before the shell's init script. What it records lives under a symbol-keyed property of
// window, so it adds no name to the page: Symbol.for("vesko.test") holds {calls, errors, namesBefore,
// keysBefore, probe}.
(function (config) {
  "use strict";
  const test = { calls: [], errors: [], namesBefore: null, keysBefore: null, probe: null };
  Object.defineProperty(window, Symbol.for("vesko.test"), { value: test });
  addEventListener("error", (e) => test.errors.push("error: " + e.message));
  addEventListener("unhandledrejection", (e) =>
    test.errors.push("unhandled rejection: " + String((e.reason && e.reason.message) || e.reason)));

  const answer = (cmd) => {
    if (cmd === "tts_available") {
      switch (config.probe) {
        case "pending":
          return new Promise((resolve, reject) => { test.probe = { resolve, reject }; });
        case "reject":
          return Promise.reject(new Error("refused"));
        case "not-a-promise":
          return true;
        default:
          return Promise.resolve(config.probe);
      }
    }
    return config.commands === "reject" ? Promise.reject(new Error("no tts backend")) : Promise.resolve(null);
  };
  const invoke = (cmd, args) => {
    test.calls.push({ cmd, args: JSON.parse(JSON.stringify(args)) });
    if (config.api === "throws") throw new Error("page API down");
    return answer(cmd);
  };

  switch (config.api) {
    case "ok":
    case "throws":
      window.__VESKO_SHELL__ = { core: { invoke } };
      break;
    case "no-core":
      window.__VESKO_SHELL__ = {};
      break;
    case "no-invoke":
      window.__VESKO_SHELL__ = { core: {} };
      break;
    case "throwing-getter":
      Object.defineProperty(window, "__VESKO_SHELL__", { get() { throw new Error("no page API"); } });
      break;
    default:
      break;
  }
  // Globals a page (or an earlier run) might have set already.
  for (const [name, value] of Object.entries(config.preset || {})) window[name] = value;
  test.namesBefore = Object.getOwnPropertyNames(window);
  test.keysBefore = Object.keys(window);
})(@CONFIG@);
