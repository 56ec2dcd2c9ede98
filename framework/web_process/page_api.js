// The page API, in the page's own world of the top frame only. The framework's web process extension
// evaluates this before any script of the page runs and calls it with its native `send`; no key, origin
// or other secret passes through here: the extension adds what the UI process needs to each call.
// Everything used later is taken now, so a page that replaces prototypes or globals afterwards changes
// nothing of ours. Gives the function through which the extension delivers events, or null when this
// window already has the API (WebKit may keep the window object of an initial empty document).
(function (send, globalName) {
  'use strict';
  var win = window;
  if (Object.prototype.hasOwnProperty.call(win, globalName)) return null;
  var P = Promise, Err = Error, TypeErr = TypeError, M = Map;
  var run = Reflect.apply, thenOf = P.prototype.then, rejectWith = P.reject, later = setTimeout;
  var freeze = Object.freeze, define = Object.defineProperty;
  var mapGet = M.prototype.get, mapSet = M.prototype.set, mapDelete = M.prototype.delete;
  var handlers = new M(), nextHandler = 1;

  function invoke(cmd, args) {
    return new P(function (resolve, reject) {
      if (typeof cmd !== 'string') { reject(new TypeErr('invoke: the command name must be a string')); return; }
      var refused = send(cmd, args, function (ok, value) { if (ok) resolve(value); else reject(new Err(value)); });
      if (typeof refused === 'string') reject(new Err(refused));
    });
  }
  function deliver(m) {
    var ids = m.handlers;
    for (var i = 0; i < ids.length; i++) {
      var h = run(mapGet, handlers, [ids[i]]);
      if (!h || h.event !== m.event) continue;
      try { h.fn(freeze({ event: m.event, payload: m.payload })); } catch (e) { later(function () { throw e; }, 0); }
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

  define(win, globalName, {
    value: freeze({
      core: freeze({ invoke: invoke }),
      event: freeze({ listen: listen, unlisten: unlisten, emit: emit, emitTo: emitTo })
    }),
    writable: false, enumerable: false, configurable: false
  });
  return deliver;
})
