// The framework's pure parts: argument taking, the invoke key, the relay message, the caller origin,
// the listener registry, the path helpers and the refusal of calls before any command runs.
#include "config/app_context.h"
#include "framework/app_state.h"
#include "framework/args.h"
#include "framework/bridge.h"
#include "framework/bridge_protocol.h"
#include "framework/caller_origin.h"
#include "framework/invoke_key.h"
#include "framework/listener_registry.h"
#include "framework/path_helpers.h"
#include "test_app_context.h"

#include <gtest/gtest.h>

namespace {

using fw::Invoke;
using fw::Json;

Invoke call_with(std::variant<Json, std::string> payload, std::string cmd = "tts_speak") {
  return Invoke{std::move(cmd), std::move(payload), std::nullopt, fw::AppHandle(nullptr), fw::Resolver()};
}

Json args(const char* text) { return Json::parse(text); }

// ---- arguments ----------------------------------------------------------------------------------

struct TextCase {
  const char* payload;
  const char* expect;  // value, or the rejection text
  bool ok;
};

TEST(ArgumentTaking, RequiredTextTable) {
  const TextCase cases[] = {
      {R"({"text":"hi"})", "hi", true},
      {R"({"text":""})", "", true},
      {R"({})", "invalid args `text` for command `tts_speak`: command tts_speak missing required key text", false},
      {R"({"other":"x"})", "invalid args `text` for command `tts_speak`: command tts_speak missing required key text",
       false},
      {R"({"text":null})", "invalid args `text` for command `tts_speak`: invalid type: null, expected a string", false},
      {R"({"text":5})", "invalid args `text` for command `tts_speak`: invalid type: integer `5`, expected a string",
       false},
      {R"({"text":true})",
       "invalid args `text` for command `tts_speak`: invalid type: boolean `true`, expected a string", false},
      {R"({"text":["a"]})", "invalid args `text` for command `tts_speak`: invalid type: sequence, expected a string",
       false},
      {R"({"text":{}})", "invalid args `text` for command `tts_speak`: invalid type: map, expected a string", false},
      // Arguments that are not an object hold no keys.
      {R"([1,2])", "invalid args `text` for command `tts_speak`: command tts_speak missing required key text", false},
  };
  for (const auto& c : cases) {
    auto r = fw::take_text(call_with(args(c.payload)), "text");
    SCOPED_TRACE(c.payload);
    ASSERT_EQ(r.ok(), c.ok);
    EXPECT_EQ(c.ok ? *r : r.error(), c.expect);
  }
}

TEST(ArgumentTaking, BytesPayloadIsRefusedForEveryKind) {
  const std::string expected =
      "invalid args `text` for command `tts_speak`: command tts_speak expected a value for key text but the IPC call "
      "used a bytes payload";
  auto call = call_with(std::string("\x01\x02", 2));
  EXPECT_EQ(fw::take_text(call, "text").error(), expected);
  EXPECT_EQ(fw::take_opt_text(call, "text").error(), expected);
  EXPECT_EQ(fw::take_opt_f64(call, "text").error(), expected);
  EXPECT_EQ(fw::take_opt_f32(call, "text", 1.0f).error(), expected);
  EXPECT_EQ(fw::take_opt_u64(call, "text").error(), expected);
}

TEST(ArgumentTaking, OptionalKindsTreatAbsentAndNullAlike) {
  for (const char* payload : {R"({})", R"({"k":null})"}) {
    auto call = call_with(args(payload));
    EXPECT_EQ(*fw::take_opt_text(call, "k"), std::nullopt);
    EXPECT_EQ(*fw::take_opt_f64(call, "k"), std::nullopt);
    EXPECT_EQ(*fw::take_opt_f32(call, "k", 1.5f), 1.5f);
    EXPECT_EQ(*fw::take_opt_u64(call, "k"), std::nullopt);
  }
}

TEST(ArgumentTaking, OptionalNumbers) {
  auto call = call_with(args(R"({"i":3,"n":-2,"f":2.5,"s":"2"})"));
  EXPECT_EQ(**fw::take_opt_f64(call, "i"), 3.0);
  EXPECT_EQ(**fw::take_opt_f64(call, "n"), -2.0);
  EXPECT_EQ(**fw::take_opt_f64(call, "f"), 2.5);
  EXPECT_EQ(fw::take_opt_f64(call, "s").error(),
            "invalid args `s` for command `tts_speak`: invalid type: string \"2\", expected f64");
  EXPECT_EQ(*fw::take_opt_f32(call, "f", 1.0f), 2.5f);
  EXPECT_EQ(*fw::take_opt_f32(call, "i", 1.0f), 3.0f);
  EXPECT_EQ(fw::take_opt_f32(call, "s", 1.0f).error(),
            "invalid args `s` for command `tts_speak`: invalid type: string \"2\", expected f32");
  auto precise = call_with(args(R"({"r":0.1})"));
  EXPECT_EQ(*fw::take_opt_f32(precise, "r", 1.0f), 0.1f);  // converted, not kept as a double
}

TEST(ArgumentTaking, UnsignedIntegersTable) {
  struct Case {
    const char* payload;
    std::optional<uint64_t> value;
    const char* error;
  };
  const Case cases[] = {
      {R"({"total":0})", 0, nullptr},
      {R"({"total":10})", 10, nullptr},
      {R"({"total":18446744073709551615})", UINT64_MAX, nullptr},
      {R"({"total":-1})", std::nullopt,
       "invalid args `total` for command `vesko_update_begin`: invalid value: integer `-1`, expected u64"},
      {R"({"total":2.5})", std::nullopt,
       "invalid args `total` for command `vesko_update_begin`: invalid type: floating point `2.5`, expected u64"},
      {R"({"total":1e3})", std::nullopt,
       "invalid args `total` for command `vesko_update_begin`: invalid type: floating point `1000`, expected u64"},
      {R"({"total":3.0})", std::nullopt,
       "invalid args `total` for command `vesko_update_begin`: invalid type: floating point `3`, expected u64"},
      {R"({"total":18446744073709551616})", std::nullopt, nullptr},  // beyond u64: read as a float, refused
      {R"({"total":"5"})", std::nullopt,
       "invalid args `total` for command `vesko_update_begin`: invalid type: string \"5\", expected u64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload);
    auto r = fw::take_opt_u64(call_with(args(c.payload), "vesko_update_begin"), "total");
    if (c.value) {
      ASSERT_TRUE(r.ok()) << r.error();
      EXPECT_EQ(**r, *c.value);
    } else {
      ASSERT_FALSE(r.ok());
      if (c.error) {
        EXPECT_EQ(r.error(), c.error);
      }
    }
  }
}

TEST(ArgumentTaking, WindowAndState) {
  auto call = call_with(args("{}"));
  EXPECT_EQ(fw::take_window(call).error(), "the calling web view does not belong to a window");
}

// ---- invoke key ---------------------------------------------------------------------------------

TEST(InvokeKey, IsFreshRandomHex) {
  std::string a = fw::make_invoke_key(), b = fw::make_invoke_key();
  EXPECT_EQ(a.size(), 64u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
}

TEST(InvokeKey, MatchesOnlyTheExactKey) {
  std::string key = fw::make_invoke_key();
  EXPECT_TRUE(fw::invoke_key_matches(key, key));
  EXPECT_FALSE(fw::invoke_key_matches(key, ""));
  EXPECT_FALSE(fw::invoke_key_matches(key, key.substr(1)));
  EXPECT_FALSE(fw::invoke_key_matches(key, key + "0"));
  std::string flipped = key;
  flipped.back() = flipped.back() == '0' ? '1' : '0';
  EXPECT_FALSE(fw::invoke_key_matches(key, flipped));
  EXPECT_FALSE(fw::invoke_key_matches("", ""));  // no key configured admits nothing
}

// ---- relay message ------------------------------------------------------------------------------

TEST(RelayMessage, ParsesACall) {
  auto p = fw::parse_relay_message("Thttps://app.vesko.test\n{\"id\":7,\"cmd\":\"tts_speak\",\"key\":\"k\",\"args\":{\"text\":\"hi\"}}");
  ASSERT_TRUE(p.call) << p.error;
  EXPECT_TRUE(p.call->top_frame);
  EXPECT_EQ(p.call->origin, "https://app.vesko.test");
  EXPECT_EQ(p.call->id, 7u);
  EXPECT_EQ(p.call->cmd, "tts_speak");
  EXPECT_EQ(p.call->key, "k");
  EXPECT_EQ(std::get<Json>(p.call->payload), args(R"({"text":"hi"})"));
}

TEST(RelayMessage, SubFrameAbsentArgsAndBytes) {
  auto p = fw::parse_relay_message("Fnull\n{\"id\":1,\"cmd\":\"x\",\"key\":\"k\"}");
  ASSERT_TRUE(p.call);
  EXPECT_FALSE(p.call->top_frame);
  EXPECT_EQ(p.call->origin, "null");
  EXPECT_EQ(std::get<Json>(p.call->payload), Json::object());
  auto b = fw::parse_relay_message("Tvesko-asset://localhost\n{\"id\":2,\"cmd\":\"x\",\"key\":\"k\",\"bytes\":\"AQID\"}");
  ASSERT_TRUE(b.call);
  EXPECT_EQ(std::get<std::string>(b.call->payload), std::string("\x01\x02\x03"));
}

TEST(RelayMessage, MalformedTable) {
  struct Case {
    const char* text;
    std::optional<uint64_t> id;  // whether the sender can still be answered
  };
  const Case cases[] = {
      {"", std::nullopt},
      {"X\n{}", std::nullopt},
      {"Thttps://a", std::nullopt},                                 // no envelope
      {"T\nnot json", std::nullopt},
      {"T\n{\"id\":3,\"cmd\":\"x\",\"args\":{\"a\":\"\\ud800\"}}", 3},  // lone surrogate: not JSON here
      {"T\n{\"id\":-1,\"cmd\":\"x\"}", std::nullopt},
      {"T\n{\"cmd\":\"x\"}", std::nullopt},
      {"T\n{\"id\":4,\"cmd\":5}", 4},
      {"T\n{\"id\":5}", 5},
      {"T\n{\"id\":6,\"cmd\":\"x\",\"bytes\":\"@@\"}", 6},
      {"T\n{\"id\":8,\"cmd\":\"x\",\"bytes\":12}", 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto p = fw::parse_relay_message(c.text);
    EXPECT_FALSE(p.call);
    EXPECT_FALSE(p.error.empty());
    EXPECT_EQ(p.id, c.id);
  }
}

// The quick reading of the page API's own envelope must give what the full JSON parse gives.
void expect_same_reading(const std::string& text) {
  SCOPED_TRACE(text.size() > 300 ? text.substr(0, 300) + "..." : text);
  fw::RelayParse quick = fw::parse_relay_message(text);
  fw::RelayParse full = fw::parse_relay_message_generic(text);
  EXPECT_EQ(quick.id, full.id);
  EXPECT_EQ(quick.error, full.error);
  ASSERT_EQ(quick.call.has_value(), full.call.has_value());
  if (!quick.call) return;
  EXPECT_EQ(quick.call->top_frame, full.call->top_frame);
  EXPECT_EQ(quick.call->origin, full.call->origin);
  EXPECT_EQ(quick.call->id, full.call->id);
  EXPECT_EQ(quick.call->cmd, full.call->cmd);
  EXPECT_EQ(quick.call->key, full.call->key);
  ASSERT_EQ(quick.call->payload.index(), full.call->payload.index());
  if (const auto* json = std::get_if<Json>(&quick.call->payload)) {
    // Same value, same member order.
    EXPECT_EQ(json->dump(), std::get<Json>(full.call->payload).dump());
  } else {
    EXPECT_EQ(std::get<std::string>(quick.call->payload), std::get<std::string>(full.call->payload));
  }
}

std::string envelope(const std::string& tail, const std::string& id = "7", const std::string& cmd = "\"tts_speak\"",
                     const std::string& key = "\"0a1b\"") {
  return "Thttps://app.vesko.test\n{\"id\":" + id + ",\"cmd\":" + cmd + ",\"key\":" + key + tail;
}

TEST(RelayMessage, QuickReadingAgreesWithTheJsonParse) {
  const std::string big(300000, 'Q');
  const std::vector<std::string> texts = {
      envelope(",\"args\":{}}"),
      envelope(",\"args\":{\"text\":\"hi\",\"lang\":null,\"on\":true,\"off\":false}}"),
      envelope(",\"args\":{\"data\":\"" + big + "\"}}"),
      envelope(",\"args\":{\"data\":\"" + big + "\\n\"}}"),  // an escape far in
      envelope(",\"args\":{\"text\":\"caf\xc3\xa9\"}}"),        // beyond ASCII: checked by the parser
      envelope(",\"args\":{\"text\":\"bad \xff\"}}"),           // not UTF-8
      envelope(",\"args\":{\"text\":\"tab\there\"}}"),          // a raw control character
      envelope(",\"args\":{\"total\":12,\"f\":\"x\"}}"),
      envelope(",\"args\":{\"a\":\"1\",\"a\":\"2\"}}"),         // a repeated name
      envelope(",\"args\":{\"a\":{\"b\":[1,2.5,-3,\"c\"]}}}"),
      envelope(",\"args\":null}"),
      envelope(",\"args\":[1,2]}"),
      envelope(",\"args\":\"text\"}"),
      envelope(",\"args\": {} }"),
      envelope(",\"args\":{}} "),
      envelope(",\"args\":{}},\"id\":9}"),
      envelope(",\"args\":{},\"id\":9}"),
      envelope(",\"args\":{},\"args\":{\"x\":\"y\"}}"),
      envelope(",\"args\":{\"x\":\"y\"}"),                      // no closing brace
      envelope(",\"args\":}"),
      envelope(",\"args\":{\"x\":tru}}"),
      envelope(",\"args\":{\"x\":\"y\",}}"),
      envelope(",\"bytes\":\"AQID\"}"),
      envelope(",\"bytes\":\"\"}"),
      envelope(",\"bytes\":\"@@\"}"),
      envelope(",\"bytes\":\"AQ\\u0049D\"}"),
      envelope(",\"bytes\":12}"),
      envelope(",\"bytes\":\"AQID\",\"args\":{}}"),
      envelope("}"),
      envelope(",\"args\":{}}", "0"),
      envelope(",\"args\":{}}", "007"),
      envelope(",\"args\":{}}", "-1"),
      envelope(",\"args\":{}}", "1.5"),
      envelope(",\"args\":{}}", "123456789012345678"),
      envelope(",\"args\":{}}", "18446744073709551615"),
      envelope(",\"args\":{}}", "18446744073709551616"),
      envelope(",\"args\":{}}", "\"7\""),
      envelope(",\"args\":{}}", "7", "\"a\\\"b\""),
      envelope(",\"args\":{}}", "7", "\"tts\\u005fspeak\""),
      envelope(",\"args\":{}}", "7", "5"),
      envelope(",\"args\":{}}", "7", "\"x\"", "null"),
      envelope(",\"args\":{}}", "7", "\"x\"", "\"k\\\\\""),
      "Fnull\n{\"id\":1,\"cmd\":\"x\",\"key\":\"k\",\"args\":{}}",
      "T\n{\"id\":1,\"cmd\":\"x\",\"key\":\"k\",\"args\":{}}",
      "X\n{\"id\":1,\"cmd\":\"x\",\"key\":\"k\",\"args\":{}}",
      "Thttps://a{\"id\":1,\"cmd\":\"x\",\"key\":\"k\",\"args\":{}}",
  };
  for (const auto& text : texts) expect_same_reading(text);

  // Every byte of a call replaced by, or with, characters that matter to the reading.
  const std::string base = envelope(",\"args\":{\"text\":\"hello there\",\"on\":true,\"x\":null}}", "42");
  const char specials[] = {'"', '\\', ',', ':', '{', '}', ' ', '\n', '\0', '\x01', '\x7f', '\xc3', '0', 'a'};
  for (size_t i = 0; i < base.size(); ++i) {
    for (char c : specials) {
      std::string replaced = base;
      replaced[i] = c;
      expect_same_reading(replaced);
      std::string inserted = base;
      inserted.insert(i, 1, c);
      expect_same_reading(inserted);
    }
    std::string removed = base;
    removed.erase(i, 1);
    expect_same_reading(removed);
  }
}

TEST(RelayMessage, ManyMembersAndLongTextsAreReadWhole) {
  Json members = Json::object();
  std::string args = "{";
  for (int i = 0; i < 40; ++i) {
    std::string name = "m" + std::to_string(i);
    members[name] = std::string(i * 7, static_cast<char>('a' + i % 26));
    args += (i ? ",\"" : "\"") + name + "\":\"" + members[name].get<std::string>() + "\"";
  }
  args += "}";
  auto p = fw::parse_relay_message(envelope(",\"args\":" + args + "}"));
  ASSERT_TRUE(p.call) << p.error;
  EXPECT_EQ(std::get<Json>(p.call->payload).dump(), members.dump());
  // Control characters and backslashes at every place of an eight-byte block.
  for (size_t at = 0; at < 24; ++at) {
    for (char c : {'\x1f', '\\', '\x80'}) {
      std::string text(24, 'k');
      text[at] = c;
      expect_same_reading(envelope(",\"args\":{\"data\":\"" + text + "\"}}"));
    }
  }
}

TEST(RelayMessage, AnswersAndEventsAreJson) {
  EXPECT_EQ(fw::encode_answer(3, fw::CommandResult::success(Json{{"a", 1}})), R"({"id":3,"ok":{"a":1}})");
  EXPECT_EQ(fw::encode_answer(4, fw::CommandResult::success(nullptr)), R"({"id":4,"ok":null})");
  EXPECT_EQ(fw::encode_answer(5, fw::CommandResult::failure("Command \"x\" not found")),
            R"({"id":5,"err":"Command \"x\" not found"})");
  // Text that is not UTF-8 does not break the answer.
  auto broken = Json::parse(fw::encode_answer(6, fw::CommandResult::failure(std::string("bad \xff name"))));
  EXPECT_EQ(broken["id"], 6);
  EXPECT_TRUE(broken["err"].is_string());
  EXPECT_EQ(fw::encode_event("vesko://update-progress", Json{{"received", 5}}, {1, 4}),
            R"({"event":"vesko://update-progress","payload":{"received":5},"handlers":[1,4]})");
}

// ---- caller origin ------------------------------------------------------------------------------

TEST(CallerOrigin, FromLocationOriginTable) {
  struct Case {
    const char* text;
    bool local;
    const char* scheme;
    const char* host;
    std::optional<uint16_t> port;
  };
  const Case cases[] = {
      {"vesko-asset://localhost", true, "vesko-asset", "localhost", std::nullopt},
      {"https://app.vesko.test", false, "https", "app.vesko.test", std::nullopt},
      {"https://app.vesko.test:8443", false, "https", "app.vesko.test", 8443},
      {"https://APP.Vesko.test:443", false, "https", "app.vesko.test", std::nullopt},
      {"http://app.vesko.test", false, "http", "app.vesko.test", std::nullopt},
      {"null", false, "", "", std::nullopt},
      {"", false, "", "", std::nullopt},
      {"garbage", false, "", "", std::nullopt},
      {"vesko-asset:", false, "", "", std::nullopt},
      {"https://app.vesko.test/path", false, "", "", std::nullopt},  // not an origin
      {"https://user@app.vesko.test", false, "", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto o = fw::caller_origin_from(c.text);
    EXPECT_EQ(o.local, c.local);
    EXPECT_EQ(o.scheme, c.scheme);
    EXPECT_EQ(o.host, c.host);
    EXPECT_EQ(o.port, c.port);
  }
}

// ---- refusal before any command -----------------------------------------------------------------

class Refusal : public ::testing::Test {
 protected:
  Refusal() : app(test_app_context()) {
    app.invoke_key = fw::make_invoke_key();
  }
  std::optional<std::string> refuse(const char* label, const char* cmd, const char* origin, bool right_key = true) {
    fw::WindowState w;
    w.label = label;
    return fw::refusal(app, w, cmd, right_key ? app.invoke_key : std::string("0"), origin);
  }
  fw::AppState app;
};

TEST_F(Refusal, KeyAccessGrantAndOrigin) {
  EXPECT_EQ(refuse("main", "tts_speak", "https://app.vesko.test", false), "invalid invoke key");
  EXPECT_EQ(refuse("main", "tts_speak", "https://app.vesko.test"), std::nullopt);
  EXPECT_EQ(refuse("main", "tts_speak", "vesko-asset://localhost"), std::nullopt);
  EXPECT_EQ(refuse("vesko-battle-1", "plugin:event|listen", "https://a.b.vesko.test"), std::nullopt);
  EXPECT_EQ(refuse("vesko-game", "tts_speak", "https://app.vesko.test"), "Command tts_speak not allowed by ACL");
  EXPECT_EQ(refuse("main", "tts_speak", "https://evil.test"), "Command tts_speak not allowed by ACL");
  EXPECT_EQ(refuse("main", "tts_speak", "null"), "Command tts_speak not allowed by ACL");
  EXPECT_EQ(refuse("main", "tts_speak", "http://app.vesko.test"), "Command tts_speak not allowed by ACL");
  EXPECT_EQ(refuse("main", "tts_speak", "https://app.vesko.test:8443"), "Command tts_speak not allowed by ACL");
  EXPECT_EQ(refuse("main", "plugin:window|set_size", "https://app.vesko.test"),
            "Command plugin:window|set_size not allowed by ACL");
  EXPECT_EQ(refuse("main", "TTS_SPEAK", "https://app.vesko.test"), "Command TTS_SPEAK not allowed by ACL");
}

TEST_F(Refusal, TheCachedOriginFollowsTheFrame) {
  fw::WindowState w;
  w.label = "main";
  EXPECT_EQ(fw::refusal(app, w, "tts_speak", app.invoke_key, "https://app.vesko.test"), std::nullopt);
  EXPECT_TRUE(fw::refusal(app, w, "tts_speak", app.invoke_key, "https://evil.test"));
  EXPECT_EQ(fw::refusal(app, w, "tts_speak", app.invoke_key, "https://app.vesko.test"), std::nullopt);
}

// ---- listener registry --------------------------------------------------------------------------

TEST(ListenerRegistry, ListenUnlistenAndForget) {
  fw::ListenerRegistry r;
  r.listen(1, "e", 10);
  r.listen(1, "e", 11);
  r.listen(2, "e", 10);
  r.listen(2, "other", 1);
  r.listen(1, "e", 10);  // twice is once
  using Targets = std::vector<std::pair<uint64_t, std::vector<uint64_t>>>;
  EXPECT_EQ(r.targets("e"), (Targets{{1, {10, 11}}, {2, {10}}}));
  r.unlisten(1, "e", 11);
  r.unlisten(1, "e", 99);
  r.unlisten(3, "nothing", 1);
  EXPECT_EQ(r.targets("e"), (Targets{{1, {10}}, {2, {10}}}));
  r.forget_view(2);
  EXPECT_EQ(r.targets("e"), (Targets{{1, {10}}}));
  EXPECT_TRUE(r.targets("other").empty());
  EXPECT_TRUE(r.targets("E").empty());
}

// ---- path helpers -------------------------------------------------------------------------------

TEST(PathHelpers, Table) {
  namespace p = fw::paths;
  EXPECT_EQ(p::normalize("/a/./b/../c//d/"), "/a/c/d");
  EXPECT_EQ(p::normalize("a/../../b"), "../b");
  EXPECT_EQ(p::normalize("/../a"), "/a");
  EXPECT_EQ(p::normalize(""), ".");
  EXPECT_EQ(p::join({"a", "b/", "../c", ""}), "a/c");
  EXPECT_EQ(p::dirname("/a/b/c.txt"), "/a/b");
  EXPECT_EQ(p::dirname("c.txt"), ".");
  EXPECT_EQ(p::dirname("/c"), "/");
  EXPECT_EQ(p::basename("/a/b/c.txt"), "c.txt");
  EXPECT_EQ(p::basename("/a/b/c.txt", ".txt"), "c");
  EXPECT_EQ(p::basename("/a/b/"), "b");
  EXPECT_EQ(p::extname("/a/b/c.tar.gz"), "gz");
  EXPECT_EQ(p::extname("/a/.hidden"), "");
  EXPECT_TRUE(p::is_absolute("/x"));
  EXPECT_FALSE(p::is_absolute("x/y"));
  EXPECT_EQ(p::resolve({"a", "/b", "c"}, "/cwd"), "/b/c");
  EXPECT_EQ(p::resolve({"a", "..", "c"}, "/cwd"), "/cwd/c");
  EXPECT_TRUE(p::directory("app_data", "io.vesko.desktop.satellites")->ends_with("/io.vesko.desktop.satellites"));
  EXPECT_FALSE(p::directory("nope", "x"));
}

}  // namespace
