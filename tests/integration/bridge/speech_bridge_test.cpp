// The speech bridge: "vesko.tts.*" messages answered through a fake of the framework's page API.
#include "bridge_view.h"

#include <gtest/gtest.h>

namespace bridge_test {
namespace {

const std::string kOwnOrigin = "http://app.vesko.test";

// Settings for the fake page API: mode picks the shape of the API object, probe what tts_available
// answers (a boolean, or a word such as "pending" or "reject"), and commands how the speech calls
// settle. The paired braces make nlohmann build an object rather than an array.
Json api(const char* mode, Json probe = true, const char* commands = "resolve") {
  return {{"api", mode}, {"probe", std::move(probe)}, {"commands", commands}};
}

// The fake and the number of script runs are options, so they must be set before the view is built
// and the panel loaded.
std::unique_ptr<BridgeView> panel_view(Json fake = api("ok"), int runs = 1) {
  ViewOptions options;
  options.fake_api = std::move(fake);
  options.init_script_runs = runs;
  auto view = std::make_unique<BridgeView>(options);
  view->load(kPanelUrl);
  return view;
}

const Json kPong = {{"type", "vesko.tts.pong"}};

// Two pings give one tts_available call but two pongs, so the first probe's answer serves the
// later ping too. Each pong is compared whole, so an extra field or another target origin fails.
TEST(SpeechBridge, ProbesOnceAndAnswersEachPing) {
  auto view = panel_view();
  const Json got = view->run(R"js(
    const posts = recordPosts(window);
    await send({ type: "vesko.tts.ping" });
    await send({ type: "vesko.tts.ping" });
    return { calls: T.calls, pongs: pongsIn(posts), errors: T.errors };
  )js");
  EXPECT_EQ(got["calls"], Json::parse(R"([{"cmd":"tts_available","args":{}}])"));
  const Json pong = {{"message", kPong}, {"targetOrigin", kOwnOrigin}};
  EXPECT_EQ(got["pongs"], Json::array({pong, pong}));
  EXPECT_EQ(got["errors"], Json::array());
}

// n counts copies of unit, not bytes or UTF-16 code units: 200 emoji are 800 bytes here and 400
// code units in the page.
std::string repeat(const std::string& unit, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += unit;
  return out;
}

// The tts_speak arguments of one spoken message.
Json says(const std::string& text, const std::string& lang = "fa-IR", double rate = 1.0) {
  // An array holding one argument object, because the test collects a list of calls per message;
  // speaking twice would not match. JSON numbers compare by value, so 1.0 equals a 1 that comes
  // back from the page.
  return Json::array({{{"text", text}, {"lang", lang}, {"rate", rate}}});
}
const Json kSilent = Json::array();

struct SpeakCase {
  std::string data;  // JavaScript expression of the message
  Json spoken;       // the tts_speak arguments it leads to
};

// Messages are JavaScript source, since NaN, Infinity and repeat() cannot be written as JSON. The
// cut comes before the trim: 399 spaces and "ab" are cut after the a, at 400 units, leaving "a".
// With "x" in front, 199 emoji reach unit 399 and the next pair would be split, so 199 remain
// instead of 200. A bad lang or rate falls back to its default and the text is still spoken.
std::vector<SpeakCase> speak_cases() {
  const std::string speak = "{type: \"vesko.tts.speak\", ";
  return {
      {speak + "text: \"سلام\"}", says("سلام")},
      {speak + "text: \"  hello \\n\"}", says("hello")},
      {speak + "text: \"\\u00a0\\u2003hi\\u3000\\ufeff\"}", says("hi")},
      // Cut to 400 UTF-16 code units, then trimmed.
      {speak + "text: \"a\".repeat(1000)}", says(repeat("a", 400))},
      {speak + "text: \" \".repeat(399) + \"ab\"}", says("a")},
      {speak + "text: \"x\" + \" \".repeat(500) + \"y\"}", says("x")},
      {speak + "text: \"س\".repeat(400)}", says(repeat("س", 400))},
      {speak + "text: \"😀\".repeat(300)}", says(repeat("😀", 200))},
      // A cut inside a surrogate pair leaves the whole pair out.
      {speak + "text: \"x\" + \"😀\".repeat(300)}", says("x" + repeat("😀", 199))},
      // Nothing to say.
      {speak + "text: \" \\n\\t \\r \"}", kSilent},
      {speak + "text: \"\"}", kSilent},
      {speak + "text: 42}", kSilent},
      {speak + "text: null}", kSilent},
      {speak + "text: [\"hi\"]}", kSilent},
      {"{type: \"vesko.tts.speak\"}", kSilent},
      // Language: any text, the empty one too; otherwise fa-IR.
      {speak + "text: \"hi\", lang: \"\"}", says("hi", "")},
      {speak + "text: \"hi\", lang: \"en-US\"}", says("hi", "en-US")},
      {speak + "text: \"hi\", lang: 5}", says("hi")},
      {speak + "text: \"hi\", lang: null}", says("hi")},
      // Rate: a number above 0 and at most 2; otherwise 1.0.
      {speak + "text: \"hi\", rate: 2}", says("hi", "fa-IR", 2)},
      {speak + "text: \"hi\", rate: 0.5}", says("hi", "fa-IR", 0.5)},
      {speak + "text: \"hi\", rate: 1e-9}", says("hi", "fa-IR", 1e-9)},
      {speak + "text: \"hi\", rate: 0}", says("hi")},
      {speak + "text: \"hi\", rate: -1}", says("hi")},
      {speak + "text: \"hi\", rate: 2.5}", says("hi")},
      {speak + "text: \"hi\", rate: \"1.5\"}", says("hi")},
      {speak + "text: \"hi\", rate: NaN}", says("hi")},
      {speak + "text: \"hi\", rate: Infinity}", says("hi")},
      // Only "vesko.tts.speak" speaks.
      {"{type: \"vesko.tts.speakx\", text: \"hi\"}", kSilent},
      {"{type: \"vesko.tts.Speak\", text: \"hi\"}", kSilent},
      {"{type: \"vesko.tts.\", text: \"hi\"}", kSilent},
  };
}

TEST(SpeechBridge, SpeaksTheCutAndTrimmedTextWithDefaults) {
  const auto cases = speak_cases();
  auto view = panel_view();
  std::string table = "[";
  // Wrapped in a function so that each message is built when its turn comes; the parentheses make
  // the braces an object literal and not a function body.
  for (const auto& c : cases) table += "() => (" + c.data + "),\n";
  table += "]";
  // The opening ping settles the probe, so the rows find speech available. T.calls is emptied
  // before each row and then holds what that row alone caused.
  const Json got = view->run("const table = " + table + R"js(;
    await send({ type: "vesko.tts.ping" });  // the probe, out of the way
    const spoken = [];
    for (const data of table) {
      T.calls.length = 0;
      await send(data());
      spoken.push(calls("tts_speak").map((c) => c.args));
    }
    return { spoken, errors: T.errors };
  )js");
  ASSERT_EQ(got["spoken"].size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(got["spoken"][i], cases[i].spoken) << cases[i].data;
  EXPECT_EQ(got["errors"], Json::array());
}

// The list also has types with the bridge's own prefix that must leave no trace: an unknown one, a
// speak with blank text and a stop before any probe. Each message goes through send and through
// dispatch with the page's own origin, so a foreign origin cannot be the reason for the silence. A
// pong is ignored as well, as the page can receive the bridge's own answers.
TEST(SpeechBridge, IgnoresMessagesThatAreNotItsOwnWithoutProbing) {
  auto view = panel_view();
  const Json got = view->run(R"js(
    const posts = recordPosts(window);
    for (const data of [null, 0, "vesko.tts.ping", ["vesko.tts.ping"], {}, { type: 5 },
                        { type: "VESKO.tts.ping" }, { type: "vesko.ttsping" }, { type: " vesko.tts.ping" },
                        { type: "vesko.tts.unknown", text: "hi" },
                        { type: "vesko.tts.speak", text: "   " }, { type: "vesko.tts.stop" }]) {
      await send(data);
      await dispatch(data, location.origin);
    }
    await dispatch({ type: "vesko.tts.pong" }, location.origin);
    return { calls: T.calls, pongs: pongsIn(posts).length, errors: T.errors };
  )js");
  EXPECT_EQ(got["calls"], Json::array());
  EXPECT_EQ(got["pongs"], 0);
  EXPECT_EQ(got["errors"], Json::array());
}

// The message that starts the probe waits for its result; those arriving meanwhile are treated as
// if speech were unavailable and are not made up for later. After resolve(true) "first" is spoken,
// while the ping, "second" and the first stop are lost.
TEST(SpeechBridge, MessagesWhileTheFirstProbeIsPendingSeeFalse) {
  auto view = panel_view(api("ok", "pending"));
  // In the results, slice(1) skips the probe, and slice(2) skips the probe and the first speak.
  const Json got = view->run(R"js(
    const posts = recordPosts(window);
    await send({ type: "vesko.tts.speak", text: "first" });  // starts the probe
    await send({ type: "vesko.tts.ping" });
    await send({ type: "vesko.tts.speak", text: "second" });
    await send({ type: "vesko.tts.stop" });
    const whilePending = T.calls.map((c) => c.cmd);
    T.probe.resolve(true);
    await drain();
    const answered = { calls: T.calls.slice(1), pongs: pongsIn(posts).length };
    await send({ type: "vesko.tts.ping" });
    await send({ type: "vesko.tts.stop" });
    return { whilePending, answered, later: T.calls.slice(2).map((c) => c.cmd), pongs: pongsIn(posts).length,
             errors: T.errors };
  )js");
  EXPECT_EQ(got["whilePending"], Json::array({"tts_available"}));
  EXPECT_EQ(got["answered"]["calls"],
            Json::array({{{"cmd", "tts_speak"}, {"args", {{"text", "first"}, {"lang", "fa-IR"}, {"rate", 1}}}}}));
  EXPECT_EQ(got["answered"]["pongs"], 0);
  EXPECT_EQ(got["later"], Json::array({"tts_stop"}));
  EXPECT_EQ(got["pongs"], 1);
  EXPECT_EQ(got["errors"], Json::array());
}

TEST(SpeechBridge, ThePingThatStartsTheProbeIsAnsweredWhenItAnswers) {
  for (const bool found : {true, false}) {
    auto view = panel_view(api("ok", "pending"));
    // The raw string is split inside the call to resolve, so that true or false can be put in as
    // its argument.
    const Json got = view->run(std::string(R"js(
      const posts = recordPosts(window);
      await send({ type: "vesko.tts.ping" });
      const before = pongsIn(posts).length;
      T.probe.resolve()js") + (found ? "true" : "false") + R"js();
      await drain();
      await send({ type: "vesko.tts.ping" });
      return { before, after: pongsIn(posts).length, probes: calls("tts_available").length };
    )js");
    EXPECT_EQ(got["before"], 0);
    // Two pongs when speech is found: the delayed one for the first ping and one for the second.
    // With false neither ping is answered, and the second does not probe again.
    EXPECT_EQ(got["after"], found ? 2 : 0) << "found " << found;
    EXPECT_EQ(got["probes"], 1);
  }
}

// A stop does not start the probe: before the ping no call is made, even where speech would turn
// out to be available. After it, the stop is passed on with empty arguments if the probe said true
// and dropped if it said false.
TEST(SpeechBridge, StopsOnlyWhenSpeechIsKnownToBeAvailable) {
  for (const bool found : {true, false}) {
    auto view = panel_view(api("ok", found));
    const Json got = view->run(R"js(
      await send({ type: "vesko.tts.stop" });
      const beforeProbe = T.calls.map((c) => c.cmd);
      await send({ type: "vesko.tts.ping" });
      await send({ type: "vesko.tts.stop" });
      return { beforeProbe, stops: calls("tts_stop") };
    )js");
    EXPECT_EQ(got["beforeProbe"], Json::array());
    const Json stop = {{"cmd", "tts_stop"}, {"args", Json::object()}};
    EXPECT_EQ(got["stops"], found ? Json::array({stop}) : Json::array()) << "found " << found;
  }
}

struct MissingCase {
  const char* name;
  Json fake;
  // At most 1, although two pings and a speak follow one another: a failed or unusable answer is
  // final for the document. A throwing invoke still counts as 1, because the call itself was made.
  int probes;  // tts_available calls the fake saw
};

TEST(SpeechBridge, StaysSilentWithoutNativeSpeech) {
  const MissingCase cases[] = {
      {"page API absent", api("absent"), 0},
      {"page API without core", api("no-core"), 0},
      {"core without invoke", api("no-invoke"), 0},
      {"page API getter throws", api("throwing-getter"), 0},
      {"invoke throws", api("throws"), 1},
      {"probe answers false", api("ok", false), 1},
      {"probe rejects", api("ok", "reject"), 1},
      {"probe answers no promise", api("ok", "not-a-promise"), 1},
  };
  for (const auto& c : cases) {
    auto view = panel_view(c.fake);
    const Json got = view->run(R"js(
      const posts = recordPosts(window);
      await send({ type: "vesko.tts.ping" });
      await send({ type: "vesko.tts.ping" });
      await send({ type: "vesko.tts.speak", text: "hi" });
      await send({ type: "vesko.tts.stop" });
      await sleep(20);
      return { cmds: T.calls.map((c) => c.cmd), pongs: pongsIn(posts).length, errors: T.errors };
    )js");
    Json expected_cmds = Json::array();
    for (int i = 0; i < c.probes; ++i) expected_cmds.push_back("tts_available");
    EXPECT_EQ(got["cmds"], expected_cmds) << c.name;
    EXPECT_EQ(got["pongs"], 0) << c.name;
    EXPECT_EQ(got["errors"], Json::array()) << c.name;
  }
}

TEST(SpeechBridge, RejectedSpeechCommandsReachNobody) {
  auto view = panel_view(api("ok", true, "reject"));
  // Both commands are sent and then rejected. The pause gives unhandled rejections time to be
  // reported before T.errors is read, so an empty list means the bridge caught them.
  const Json got = view->run(R"js(
    await send({ type: "vesko.tts.ping" });
    await send({ type: "vesko.tts.speak", text: "hi" });
    await send({ type: "vesko.tts.stop" });
    await sleep(50);
    return { cmds: T.calls.map((c) => c.cmd), errors: T.errors };
  )js");
  EXPECT_EQ(got["cmds"], Json::array({"tts_available", "tts_speak", "tts_stop"}));
  EXPECT_EQ(got["errors"], Json::array());
}

TEST(SpeechBridge, TrustsItsOwnOriginThePlatformDomainAndLoopbackOnly) {
  const std::pair<const char*, bool> origins[] = {
      {"http://app.vesko.test", true},       {"https://app.vesko.test", true},
      {"https://vesko.test", true},          {"http://a.b.vesko.test:8443", true},
      {"https://VESKO.TEST", true},          {"wss://x.vesko.test", true},
      {"http://localhost:3000", true},       {"http://127.0.0.1", true},
      {"https://evilvesko.test", false},     {"https://vesko.test.evil.test", false},
      {"https://evil.test", false},          {"https://127.0.0.2", false},
      {"http://[::1]", false},               {"https://localhost.evil.test", false},
      {"null", false},                       {"", false},
      {"vesko.test", false},                 {"app.vesko.test", false},
  };
  auto view = panel_view();
  Json list = Json::array();
  for (const auto& [origin, trusted] : origins) list.push_back(origin);
  // The first origin is a trusted one, so its ping settles the probe and the later rows cannot be
  // silent for want of an answer.
  const Json got = view->run("const origins = " + list.dump() + R"js(;
    const posts = recordPosts(window);
    const answers = [];
    for (const origin of origins) {
      posts.length = 0;
      T.calls.length = 0;
      await dispatch({ type: "vesko.tts.ping" }, origin);
      await dispatch({ type: "vesko.tts.speak", text: "hi" }, origin);
      answers.push({ pongs: pongsIn(posts).map((p) => p.targetOrigin), spoken: calls("tts_speak").length });
    }
    return { answers, errors: T.errors };
  )js");
  ASSERT_EQ(got["answers"].size(), std::size(origins));
  for (size_t i = 0; i < std::size(origins); ++i) {
    const auto& [origin, trusted] = origins[i];
    const Json& a = got["answers"][i];
    // The pong is addressed to the sender's origin exactly as given, so the upper-case VESKO.TEST
    // row expects upper case back.
    EXPECT_EQ(a["pongs"], trusted ? Json::array({origin}) : Json::array()) << "origin " << origin;
    EXPECT_EQ(a["spoken"], trusted ? 1 : 0) << "origin " << origin;
  }
  EXPECT_EQ(got["errors"], Json::array());
}

TEST(SpeechBridge, AnswersTrustedFramesAndIgnoresOthers) {
  const std::pair<const char*, bool> frames[] = {
      {"http://app.vesko.test/frame", true},
      {"http://a.b.vesko.test/frame", true},
      {"http://localhost/frame", true},
      {"http://evil.test/frame", false},
      {"http://vesko.test.evil.test/frame", false},
  };
  // One view serves the whole table, so the probe made for the first frame also holds for the
  // later ones.
  auto view = panel_view();
  for (const auto& [url, trusted] : frames) {
    const Json got = view->run(std::string("const url = ") + Json(url).dump() + R"js(;
      T.calls.length = 0;
      const frame = await openFrame(url);
      await fromFrame(frame, { type: "vesko.tts.ping" });
      await fromFrame(frame, { type: "vesko.tts.speak", text: "from " + url });
      await fromFrame(frame, { type: "vesko.tts.stop" });
      return { pongs: await framePongs(frame), cmds: T.calls.map((c) => c.cmd), errors: T.errors };
    )js");
    // The relay frame reports the origin its pongs came from, which is that of the page holding it
    // and not the frame's own.
    EXPECT_EQ(got["pongs"], trusted ? Json::array({kOwnOrigin}) : Json::array()) << url;
    // The first trusted frame's ping makes the document's one probe.
    const bool first = std::string(url) == "http://app.vesko.test/frame";
    Json expected = Json::array();
    if (first) expected.push_back("tts_available");
    if (trusted) expected.insert(expected.end(), {"tts_speak", "tts_stop"});
    EXPECT_EQ(got["cmds"], expected) << url;
    EXPECT_EQ(got["errors"], Json::array()) << url;
  }
}

// Sandboxed with allow-scripts but without allow-same-origin, the frame has the origin "null"
// although its address is on a trusted host. The origin decides, so not even a probe is made.
TEST(SpeechBridge, IgnoresAnOpaqueOriginFrameOfANormalPage) {
  auto view = panel_view();
  const Json got = view->run(R"js(
    const frame = await openFrame("http://app.vesko.test/frame", "allow-scripts");
    await fromFrame(frame, { type: "vesko.tts.ping" });
    await fromFrame(frame, { type: "vesko.tts.speak", text: "hi" });
    return { pongs: await framePongs(frame), calls: T.calls };
  )js");
  EXPECT_EQ(got["pongs"], Json::array());
  EXPECT_EQ(got["calls"], Json::array());
}

// The page's own origin is "null", which postMessage does not accept as a target, so the pong
// needs "*". Unlike the sandboxed frame above, the sender here is the page itself and gets an
// answer. The received count shows that the pong arrives and was not merely posted.
TEST(SpeechBridge, PongsAPageOfOpaqueOriginWithTargetOriginStar) {
  BridgeView view;
  view.load("data:text/html,<!doctype html><body></body>");
  const Json got = view.run(R"js(
    const posts = recordPosts(window);
    let received = 0;
    addEventListener("message", (e) => { if (e.data && e.data.type === "vesko.tts.pong") received++; });
    await send({ type: "vesko.tts.ping" });
    await drain();
    return { origin: location.origin, pongs: pongsIn(posts), received, errors: T.errors };
  )js");
  EXPECT_EQ(got["origin"], "null");
  EXPECT_EQ(got["pongs"], Json::array({{{"message", kPong}, {"targetOrigin", "*"}}}));
  EXPECT_EQ(got["received"], 1);
  EXPECT_EQ(got["errors"], Json::array());
}

// Structured cloning would itself fail on some of these objects, so they go through dispatch
// rather than send. The opening ping settles the probe, which lets the MessagePort case get as far
// as posting its pong. The last ping shows that the listener still works after the failures.
TEST(SpeechBridge, HostileMessagesNeverThrowIntoThePage) {
  auto view = panel_view();
  const Json got = view->run(R"js(
    const boom = () => { throw new Error("boom"); };
    await send({ type: "vesko.tts.ping" });
    await dispatch({ get type() { boom(); } }, location.origin);
    await dispatch(new Proxy({}, { get: boom }), location.origin);
    await dispatch({ type: "vesko.tts.speak", get text() { boom(); } }, location.origin);
    await dispatch({ type: "vesko.tts.speak", text: { toString: boom } }, location.origin);
    // A source whose postMessage refuses the target origin: the failed pong is dropped.
    await dispatch({ type: "vesko.tts.ping" }, location.origin, new MessageChannel().port1);
    await sleep(20);
    const posts = recordPosts(window);
    await send({ type: "vesko.tts.ping" });
    return { errors: T.errors, pongs: pongsIn(posts).length };
  )js");
  EXPECT_EQ(got["errors"], Json::array());
  EXPECT_EQ(got["pongs"], 1);
}

// A second listener would double both the pong and the speak call, so one ping and one speak are
// enough to tell.
TEST(SpeechBridge, ASecondRunOfTheScriptAddsNoListener) {
  auto view = panel_view(api("ok"), 2);
  const Json got = view->run(R"js(
    const posts = recordPosts(window);
    await send({ type: "vesko.tts.ping" });
    await send({ type: "vesko.tts.speak", text: "once" });
    return { cmds: T.calls.map((c) => c.cmd), pongs: pongsIn(posts).length };
  )js");
  EXPECT_EQ(got["cmds"], Json::array({"tts_available", "tts_speak"}));
  EXPECT_EQ(got["pongs"], 1);
}

// With the flag preset, the speech part neither answers nor sets __VESKO_DESKTOP__. The scope
// guard does not depend on that flag: its own flag and __vkScopeTarget are there all the same.
TEST(SpeechBridge, DoesNothingWhenTheInstallFlagIsAlreadySet) {
  Json fake = api("ok");
  fake["preset"] = {{"__VESKO_DESKTOP_BRIDGE_INSTALLED__", 1}};
  auto view = panel_view(fake);
  const Json got = view->run(R"js(
    const posts = recordPosts(window);
    await send({ type: "vesko.tts.ping" });
    return { calls: T.calls, pongs: pongsIn(posts).length, desktop: window.__VESKO_DESKTOP__ === undefined,
             guard: window.__VK_SCOPE_GUARD__, target: typeof window.__vkScopeTarget };
  )js");
  EXPECT_EQ(got["calls"], Json::array());
  EXPECT_EQ(got["pongs"], 0);
  EXPECT_EQ(got["desktop"], true);
  EXPECT_EQ(got["guard"], true);
  EXPECT_EQ(got["target"], "function");
}

}  // namespace
}  // namespace bridge_test
