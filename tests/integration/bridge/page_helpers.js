// Helpers for the test bodies run in a page (BridgeView::run). Local to each run: they add no global.
const T = window[Symbol.for("vesko.test")];
const calls = (cmd) => T.calls.filter((c) => c.cmd === cmd);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Resolves once every message posted to this window before it has been handled, together with the
// promise work those handlers started.
const drain = () => new Promise((resolve) => {
  const id = "drain-" + Math.random();
  const onMessage = (e) => {
    if (e.data !== id) return;
    removeEventListener("message", onMessage);
    setTimeout(resolve, 0);
  };
  addEventListener("message", onMessage);
  postMessage(id, "*");
});

// Posts data to this window, as a panel page does, and waits until it has been handled.
const send = async (data) => {
  postMessage(data, "*");
  await drain();
};

// Dispatches a message event with any origin and source (null by default).
const dispatch = async (data, origin, source = null) => {
  dispatchEvent(new MessageEvent("message", { data, origin, source }));
  await drain();
};

// Wraps win.postMessage to record what is posted through it: [{message, targetOrigin}].
const recordPosts = (win) => {
  const posts = [];
  const original = win.postMessage;
  win.postMessage = function (message, targetOrigin) {
    posts.push({ message, targetOrigin });
    return original.apply(this, arguments);
  };
  return posts;
};
const pongsIn = (posts) => posts.filter((p) => p.message && p.message.type === "vesko.tts.pong");

// An iframe of the page server's relay page; gives its window once loaded.
const openFrame = (url, sandbox) => new Promise((resolve) => {
  const frame = document.createElement("iframe");
  if (sandbox !== undefined) frame.setAttribute("sandbox", sandbox);
  frame.onload = () => resolve(frame.contentWindow);
  frame.src = url;
  document.body.appendChild(frame);
});

const ask = (win, request, answerKey) => new Promise((resolve) => {
  const id = "ask-" + Math.random();
  const onMessage = (e) => {
    if (!e.data || e.data[answerKey] !== id) return;
    removeEventListener("message", onMessage);
    resolve(e.data);
  };
  addEventListener("message", onMessage);
  win.postMessage(request(id), "*");
});

// Has the frame post data to this window; resolves once that message has been handled.
const fromFrame = async (win, data) => {
  await ask(win, (id) => ({ relay: data, id }), "relayed");
  await drain();
};

// The origins of the pongs the frame has received so far.
const framePongs = async (win) => (await ask(win, (id) => ({ flush: id }), "flushed")).pongs;
