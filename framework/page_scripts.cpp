#include "framework/page_scripts.h"

#include "framework/bridge_protocol.h"

namespace fw {

namespace {

// Page world, top frame, document start. Everything the page API relies on is taken before any page
// script runs, and the key lives only in this closure: it never appears in an object a page can read.
// Calls travel as a cancelable event on document whose detail is a JSON text; the relay cancels the
// events it takes, so an event nobody took is kept until the relay is there (or the wait runs out).
constexpr std::string_view kPageApi = R"js((function () {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__VESKO_SHELL__')) return;
  var KEY = '@KEY@';
  var CALL = 'vesko:call', ANSWER = 'vesko:answer', HELLO = 'vesko:hello', READY = 'vesko:ready';
  var DELIVERY_WAIT_MS = 10000;
  var doc = document, win = window, run = Reflect.apply;
  var dispatch = EventTarget.prototype.dispatchEvent, addListener = EventTarget.prototype.addEventListener;
  var CustomEv = CustomEvent, Err = Error, TypeErr = TypeError, P = Promise, M = Map;
  var thenOf = Promise.prototype.then, rejectWith = Promise.reject;
  var stringify = JSON.stringify, parse = JSON.parse, str = String;
  var later = setTimeout, cancel = clearTimeout, b64 = btoa, fromCharCode = String.fromCharCode;
  var isView = ArrayBuffer.isView, AB = ArrayBuffer, U8 = Uint8Array, subarray = Uint8Array.prototype.subarray;
  var create = Object.create, freeze = Object.freeze, define = Object.defineProperty;
  var mapGet = M.prototype.get, mapSet = M.prototype.set, mapDelete = M.prototype.delete;
  var mapEach = M.prototype.forEach, mapSize = Object.getOwnPropertyDescriptor(M.prototype, 'size').get;
  var pending = new M(), handlers = new M(), waiting = new M();
  var nextCall = 1, nextHandler = 1, waitTimer = null;

  function send(text) {
    var init = create(null);
    init.detail = text; init.cancelable = true; init.bubbles = false; init.composed = false;
    return !run(dispatch, doc, [new CustomEv(CALL, init)]);
  }
  function settle(id, ok, value) {
    var p = run(mapGet, pending, [id]);
    if (!p) return;
    run(mapDelete, pending, [id]);
    if (ok) p.resolve(value); else p.reject(new Err(value));
  }
  function giveUpWaiting() {
    waitTimer = null;
    var lost = waiting;
    waiting = new M();
    run(mapEach, lost, [function (text, id) { settle(id, false, 'invoke: the call could not be delivered'); }]);
  }
  function flushWaiting() {
    var list = waiting;
    waiting = new M();
    run(mapEach, list, [function (text, id) { if (!send(text)) run(mapSet, waiting, [id, text]); }]);
    if (run(mapSize, waiting, []) === 0 && waitTimer !== null) { cancel(waitTimer); waitTimer = null; }
  }
  function toBase64(v) {
    var u = v instanceof AB ? new U8(v) : new U8(v.buffer, v.byteOffset, v.byteLength);
    var s = '';
    for (var i = 0; i < u.length; i += 0x8000) s += run(fromCharCode, null, run(subarray, u, [i, i + 0x8000]));
    return b64(s);
  }
  function invoke(cmd, args) {
    return new P(function (resolve, reject) {
      if (typeof cmd !== 'string') { reject(new TypeErr('invoke: the command name must be a string')); return; }
      var body;
      try {
        if (args instanceof AB || isView(args)) {
          body = ',"bytes":"' + toBase64(args) + '"}';
        } else {
          var json = args === undefined ? '{}' : stringify(args);
          if (typeof json !== 'string') throw new TypeErr('not a JSON value');
          body = ',"args":' + json + '}';
        }
      } catch (e) {
        reject(new Err('invoke: the arguments of ' + cmd + ' cannot be sent: ' + (e && e.message)));
        return;
      }
      var id = nextCall++;
      var text = '{"id":' + id + ',"cmd":' + stringify(cmd) + ',"key":"' + KEY + '"' + body;
      run(mapSet, pending, [id, { resolve: resolve, reject: reject }]);
      if (!send(text)) {
        run(mapSet, waiting, [id, text]);
        if (waitTimer === null) waitTimer = later(giveUpWaiting, DELIVERY_WAIT_MS);
      }
    });
  }
  function deliver(m) {
    var ids = m.handlers;
    if (!ids) return;
    for (var i = 0; i < ids.length; i++) {
      var h = run(mapGet, handlers, [ids[i]]);
      if (!h || h.event !== m.event) continue;
      try { h.fn({ event: m.event, payload: m.payload }); } catch (e) { later(function () { throw e; }, 0); }
    }
  }
  function unlisten(event, handler) {
    run(mapDelete, handlers, [handler]);
    return invoke('plugin:event|unlisten', { event: event, handler: handler });
  }
  function listen(event, fn) {
    if (typeof fn !== 'function') return run(rejectWith, P, [new TypeErr('listen: the handler must be a function')]);
    var id = nextHandler++;
    run(mapSet, handlers, [id, { event: event, fn: fn }]);
    return run(thenOf, invoke('plugin:event|listen', { event: event, handler: id }), [
      function () { return function () { return unlisten(event, id); }; },
      function (e) { run(mapDelete, handlers, [id]); throw e; }]);
  }
  function emit(event, payload) { return invoke('plugin:event|emit', { event: event, payload: payload }); }
  function emitTo(target, event, payload) {
    return invoke('plugin:event|emit_to', { target: target, event: event, payload: payload });
  }

  run(addListener, win, [ANSWER, function (ev) {
    var d = ev.detail;
    if (typeof d !== 'string') return;
    var m;
    try { m = parse(d); } catch (e) { return; }
    if (!m || typeof m !== 'object') return;
    if (typeof m.event === 'string') { deliver(m); return; }
    if (typeof m.err === 'string') settle(m.id, false, m.err); else settle(m.id, true, m.ok);
  }, true]);
  run(addListener, win, [READY, function () { if (run(mapSize, waiting, []) > 0) flushWaiting(); }, true]);

  define(win, '__VESKO_SHELL__', {
    value: freeze({
      core: freeze({ invoke: invoke }),
      event: freeze({ listen: listen, unlisten: unlisten, emit: emit, emitTo: emitTo })
    }),
    writable: false, enumerable: false, configurable: false
  });
  run(dispatch, doc, [new CustomEv(HELLO)]);
})();
)js";

// Our isolated world, every frame, document start. The page's world cannot see this world's globals
// or the reply handler registered in it. The frame's own origin and position are added here, where
// page scripts cannot change them.
constexpr std::string_view kRelay = R"js((function () {
  'use strict';
  var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.veskoInvoke;
  if (!handler) return;
  var CALL = 'vesko:call', ANSWER = 'vesko:answer', HELLO = 'vesko:hello', READY = 'vesko:ready';
  var frame = window === window.top ? 'T' : 'F';
  function answer(text) { document.dispatchEvent(new CustomEvent(ANSWER, { detail: text })); }
  function ready() { document.dispatchEvent(new CustomEvent(READY)); }
  window.addEventListener(CALL, function (ev) {
    ev.stopImmediatePropagation();
    var text = ev.detail;
    if (typeof text !== 'string') return;
    ev.preventDefault();
    handler.postMessage(frame + location.origin + '\n' + text).then(answer, function () {});
  }, true);
  window.addEventListener(HELLO, function (ev) { ev.stopImmediatePropagation(); ready(); }, true);
  window.__veskoDeliver = answer;
  ready();
})();
)js";

}  // namespace

std::string page_api_script(std::string_view invoke_key) {
  std::string s(kPageApi);
  static constexpr std::string_view kMark = "@KEY@";
  s.replace(s.find(kMark), kMark.size(), invoke_key);
  return s;
}

const std::string& relay_script() {
  static const std::string s(kRelay);
  return s;
}

std::string deliver_script(std::string_view answer_text) {
  std::string s = "window.__veskoDeliver&&window.__veskoDeliver(";
  s += json_text(Json(std::string(answer_text)));
  s += ");";
  return s;
}

}  // namespace fw
