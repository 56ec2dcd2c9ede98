// The framework's pure parts: argument taking, the invoke key, call arguments, the caller origin,
// the listener registry, the path helpers and the refusal of calls before any command runs.
#include "config/app_context.h"
#include "framework/app_state.h"
#include "framework/args.h"
#include "framework/bridge.h"
#include "framework/bridge_protocol.h"
#include "framework/bridge_wire.h"
#include "framework/caller_origin.h"
#include "framework/invoke_key.h"
#include "framework/listener_registry.h"
#include "framework/main_thread.h"
#include "framework/path_helpers.h"
#include "test_app_context.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using fw::Invoke;
using fw::Json;

// Feeds hand-made input to the framework's functions and compares the answers, down to the exact
// rejection texts, with no window or web view open. The argument tests wrap a payload in an Invoke
// whose app handle holds null and whose resolver is empty, so they reach only what the payload and
// command name decide. The message tests write a call with call_head, read it back with
// read_call_message, and then try argument text on parse_call_arguments by itself. The refusal
// tests chain caller_origin into refusal on a bare WindowState.
Invoke call_with(std::variant<Json, std::string> payload, std::string cmd = "tts_speak") {
  return Invoke{std::move(cmd), std::move(payload), std::nullopt, fw::AppHandle(nullptr), fw::Resolver()};
}

// Text that is not JSON throws here, so a mistyped literal fails its test and never reaches the
// function under test.
Json args(const char* text) { return Json::parse(text); }

// ---- arguments ----------------------------------------------------------------------------------

struct TextCase {
  // Kept as raw JSON text so that an absent, a null and a wrongly typed member stay distinct.
  const char* payload;
  const char* expect;  // value, or the rejection text
  bool ok;
};

// An empty string is a value, while a missing key and a null are refused with different texts: {}
// gives "missing required key text" and {"text":null} gives "invalid type: null". The type errors
// quote a scalar, such as integer `5`, but name only the kind of a sequence or map.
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
    // Has to stop the test on a mismatch, because the next line reads either the value or the
    // error as the row says, and the other one would not be there.
    ASSERT_EQ(r.ok(), c.ok);
    EXPECT_EQ(c.ok ? *r : r.error(), c.expect);
  }
}

// A bytes payload is refused even by the optional kinds: they must not treat it as an absent key,
// so the fallback 1.0 of take_opt_f32 may not come back either.
TEST(ArgumentTaking, BytesPayloadIsRefusedForEveryKind) {
  const std::string expected =
      "invalid args `text` for command `tts_speak`: command tts_speak expected a value for key text but the IPC call "
      "used a bytes payload";
  // A std::string picks the string alternative of the payload variant, since the exact match beats
  // the conversion to Json; args() gives the Json alternative.
  auto call = call_with(std::string("\x01\x02", 2));
  EXPECT_EQ(fw::take_text(call, "text").error(), expected);
  EXPECT_EQ(fw::take_opt_text(call, "text").error(), expected);
  EXPECT_EQ(fw::take_opt_f64(call, "text").error(), expected);
  EXPECT_EQ(fw::take_opt_f32(call, "text", 1.0f).error(), expected);
  EXPECT_EQ(fw::take_opt_u64(call, "text").error(), expected);
}

// Two layers are at work: the result says whether the argument was acceptable, the optional inside
// it whether there was one. take_opt_f32 has no inner optional, because its fallback fills the
// gap.
TEST(ArgumentTaking, OptionalKindsTreatAbsentAndNullAlike) {
  for (const char* payload : {R"({})", R"({"k":null})"}) {
    auto call = call_with(args(payload));
    EXPECT_EQ(*fw::take_opt_text(call, "k"), std::nullopt);
    EXPECT_EQ(*fw::take_opt_f64(call, "k"), std::nullopt);
    EXPECT_EQ(*fw::take_opt_f32(call, "k", 1.5f), 1.5f);
    EXPECT_EQ(*fw::take_opt_u64(call, "k"), std::nullopt);
  }
}

// The double star opens the result and then the optional. Integers are widened, 3 to 3.0, but the
// string "2" is not read as a number.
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
  // 0.1 shows the narrowing because its nearest float and nearest double differ, while 2.5 and 3
  // are exact in both.
  auto precise = call_with(args(R"({"r":0.1})"));
  EXPECT_EQ(*fw::take_opt_f32(precise, "r", 1.0f), 0.1f);  // converted, not kept as a double
}

// How the number is written decides, not whether it is whole: 3.0 and 1e3 are read as floating
// point and refused. A negative integer has the right type but not the range, so its text says
// "invalid value" where the others say "invalid type".
TEST(ArgumentTaking, UnsignedIntegersTable) {
  struct Case {
    const char* payload;
    // Empty when the row must be refused.
    std::optional<uint64_t> value;
    // Null in a refused row means that only the refusal is checked, not its wording.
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

// The call belongs to no window, so take_window has to answer with an error instead of handing out
// an empty handle.
TEST(ArgumentTaking, WindowAndState) {
  auto call = call_with(args("{}"));
  EXPECT_EQ(fw::take_window(call).error(), "the calling web view does not belong to a window");
}

// ---- invoke key ---------------------------------------------------------------------------------

TEST(InvokeKey, IsFreshRandomHex) {
  // Two draws must differ, so a constant key would fail here; 64 hex digits carry 256 bits, which
  // makes a chance clash negligible.
  std::string a = fw::make_invoke_key(), b = fw::make_invoke_key();
  EXPECT_EQ(a.size(), 64u);
  // Finding no other character also rules out upper-case digits.
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
}

// The near misses are one character short, one character long, and of the right length with only
// the last digit changed, so neither a prefix nor a length comparison is enough to pass.
TEST(InvokeKey, MatchesOnlyTheExactKey) {
  std::string key = fw::make_invoke_key();
  EXPECT_TRUE(fw::invoke_key_matches(key, key));
  EXPECT_FALSE(fw::invoke_key_matches(key, ""));
  EXPECT_FALSE(fw::invoke_key_matches(key, key.substr(1)));
  EXPECT_FALSE(fw::invoke_key_matches(key, key + "0"));
  std::string flipped = key;
  // Always yields a different digit: 0 becomes 1 and anything else becomes 0.
  flipped.back() = flipped.back() == '0' ? '1' : '0';
  EXPECT_FALSE(fw::invoke_key_matches(key, flipped));
  EXPECT_FALSE(fw::invoke_key_matches("", ""));  // no key configured admits nothing
}

// ---- call arguments -----------------------------------------------------------------------------

std::string nested(size_t depth, const std::string& inner = "1") {
  std::string text;
  // Even levels open arrays and odd ones objects, so a depth of 3 gives [{"k":[1]}] and both kinds
  // of bracket count towards the depth.
  for (size_t i = 0; i < depth; ++i) text += i % 2 ? "{\"k\":" : "[";
  text += inner;
  // The test runs before the decrement, so the unsigned index reaches 0 inside the body without
  // wrapping, and a depth of 0 gives the inner text alone.
  for (size_t i = depth; i-- > 0;) text += i % 2 ? "}" : "]";
  return text;
}

// The caller owns the result and must unref it: g_variant_ref_sink turns the new variant's
// floating reference into a full one. GLib copies the bytes, so the string may be a temporary.
GVariant* bytes_message(const std::string& bytes) {
  return g_variant_ref_sink(
      g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(), bytes.size(), 1));
}

// Puts the head written by call_head straight before the body, with no separator between command
// and body. As with bytes_message, the caller unrefs the result.
GVariant* call_message(const std::string& key, const std::string& body, bool bytes = false,
                       const std::string& cmd = "c") {
  return bytes_message(fw::wire::call_head(key, "https://app.vesko.test", "https://app.vesko.test/app", bytes, cmd) +
                       body);
}

// Each part must come back exactly as it was written, the body included, which is not parsed at
// this stage.
TEST(CallMessage, KeyFirstThenMembers) {
  const std::string key = fw::make_invoke_key();
  GVariant* good = call_message(key, "{\"a\":1}");
  auto call = fw::read_call_message(good, key);
  ASSERT_TRUE(call.ok()) << call.error();
  EXPECT_EQ(call->origin, "https://app.vesko.test");
  EXPECT_EQ(call->address, "https://app.vesko.test/app");
  EXPECT_EQ(call->cmd, "c");
  EXPECT_FALSE(call->bytes);
  EXPECT_EQ(call->body, "{\"a\":1}");
  g_variant_unref(good);

  // A command name with line feeds and digits in it, and a byte body with NUL bytes.
  const std::string raw("\x01\0\n2", 4);
  // The name a\n12\nb would look like more head lines to a reader that only splits at line feeds;
  // taken by its stated length it stays whole. The body is the four bytes 01 00 0A 32, so it may
  // not end at the NUL.
  GVariant* bytes = call_message(key, raw, true, "a\n12\nb");
  auto bytes_call = fw::read_call_message(bytes, key);
  ASSERT_TRUE(bytes_call.ok());
  EXPECT_TRUE(bytes_call->bytes);
  EXPECT_EQ(bytes_call->cmd, "a\n12\nb");
  EXPECT_EQ(bytes_call->body, raw);
  g_variant_unref(bytes);

  // An empty command and an empty body are still a well-formed message; the reader judges the
  // form, not whether such a command exists.
  GVariant* empty = call_message(key, "", false, "");
  auto empty_call = fw::read_call_message(empty, key);
  ASSERT_TRUE(empty_call.ok());
  EXPECT_EQ(empty_call->cmd, "");
  EXPECT_EQ(empty_call->body, "");
  g_variant_unref(empty);
}

// The two texts show the order of the checks: in a byte message a wrong or unterminated key is
// reported whatever follows it, and only behind the right key does the form of the rest matter. A
// message of another variant type, or none at all, is malformed even when it carries the right
// key.
TEST(CallMessage, ForgedAndMalformedAreRefusedBeforeTheBody) {
  const std::string key = fw::make_invoke_key();
  // Stands behind the wrong keys, where the answer must name the key and not the depth of the
  // body.
  const std::string deep = nested(1000000);
  // A well-formed remainder: origin, address, J with the command's length 1, then the command c
  // and the body {}. It goes into variants of the wrong type, so the type alone is what gets them
  // refused.
  const std::string rest = "https://app.vesko.test\nhttps://app.vesko.test/app\nJ1\nc{}";
  struct Case {
    GVariant* message;
    const char* expect;
  };
  const Case cases[] = {
      {call_message("guessed", deep), "invalid invoke key"},
      {call_message("", deep), "invalid invoke key"},
      {call_message(key + "0", "{}"), "invalid invoke key"},
      {call_message(key.substr(1), "{}"), "invalid invoke key"},
      {bytes_message(key), "invalid invoke key"},  // no line feed after the key
      {bytes_message(""), "invalid invoke key"},
      {bytes_message(key + "\n"), "malformed call"},
      {bytes_message(key + "\nnull\n"), "malformed call"},
      {bytes_message(key + "\nnull\n\nX1\nc"), "malformed call"},
      {bytes_message(key + "\nnull\n\nJ\nc"), "malformed call"},
      {bytes_message(key + "\nnull\n\nJ2\nc"), "malformed call"},  // longer than what follows
      {bytes_message(key + "\nnull\n\nJ-1\nc"), "malformed call"},
      {bytes_message(key + "\nnull\n\nJ99999999999\nc"), "malformed call"},
      {bytes_message(key + "\nnull\n\nJ1\n\xff"), "malformed call"},  // not UTF-8
      {g_variant_ref_sink(g_variant_new("(ss)", key.c_str(), rest.c_str())), "malformed call"},
      {g_variant_ref_sink(g_variant_new_string((key + "\n" + rest).c_str())), "malformed call"},
      {nullptr, "malformed call"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expect);
    auto call = fw::read_call_message(c.message, key);
    // A message let through by mistake shows up as "accepted", since a successful result has no
    // error to read.
    EXPECT_EQ(call.ok() ? std::string("accepted") : call.error(), c.expect);
    // Each row but the last owns one reference; the null row has nothing to release, and
    // g_variant_unref does not take null.
    if (c.message) g_variant_unref(c.message);
  }
}

// The depth limit is inclusive: nested(256) passes and nested(257) is refused. Any valid JSON
// value is accepted, not just objects, and null alone is replaced by {}. Empty text does not count
// as null and is refused as invalid.
TEST(CallArguments, ParsedOrRefusedTable) {
  const std::string too_deep = "invoke: the arguments of c nest deeper than 256 levels";
  const std::string not_json = "invoke: the arguments of c are not valid JSON";
  struct Case {
    std::string text;
    std::string expect;  // the value's JSON text, or the rejection
    bool ok;
  };
  const Case cases[] = {
      {"{\"text\":\"hi\"}", "{\"text\":\"hi\"}", true},
      {"{}", "{}", true},
      {"null", "{}", true},  // null arguments are none
      {"[1,2]", "[1,2]", true},
      {"\"x\"", "\"x\"", true},
      {nested(256), nested(256), true},
      {nested(257), too_deep, false},
      {nested(1000000), too_deep, false},
      {"[" + std::string(300, '{'), too_deep, false},  // refused before the parser sees it is broken
      {"\"" + std::string(1000, '[') + "\"", "\"" + std::string(1000, '[') + "\"", true},  // brackets in a string
      {"[\"\\\"" + std::string(300, '[') + "\"]", "[\"\\\"" + std::string(300, '[') + "\"]", true},
      {"", not_json, false},
      {"{", not_json, false},
      {"{\"a\":1}x", not_json, false},
      {std::string("{\"a\":\"\0\"}", 9), not_json, false},
      {"{\"a\":\"\\ud800\"}", not_json, false},  // a lone surrogate
  };
  for (const auto& c : cases) {
    // Cut to 80 characters because the deepest row is about four million characters long.
    SCOPED_TRACE(c.text.substr(0, 80));
    auto parsed = fw::parse_call_arguments("c", c.text);
    ASSERT_EQ(parsed.ok(), c.ok) << (parsed ? parsed->dump() : parsed.error());
    // Parsing the expected text and dumping both sides keeps differences in spacing out of the
    // comparison.
    if (c.ok)
      EXPECT_EQ(parsed->dump(), Json::parse(c.expect).dump());
    else
      EXPECT_EQ(parsed.error(), c.expect);
  }
}

// Long plain string literals are read past the JSON reader and put back: the document must be the
// reader's own, token for token, and invalid text stays invalid.
TEST(CallArguments, LongLiteralsReadAsTheReaderDoes) {
  const std::string not_json = "invoke: the arguments of c are not valid JSON";
  const std::string big(5000, 'A');
  // Comes to 4099 characters, and big to 5000, so both exceed the 4096 at which a literal counts
  // as long; the row with 4095 stays just below. Being different, the two also reveal literals put
  // back in the wrong place.
  const std::string other = std::string(4096, 'b') + "+/=";
  const std::string cases[] = {
      "{\"data\":\"" + big + "\"}",
      "\"" + big + "\"",
      "{\"a\":\"\",\"" + big + "\":[\"\",\"" + other + "\",\"x\"],\"c\":\"" + big + "\",\"d\":\"\"}",  // keys too
      "[\"\\\"" + big + "\",\"" + other + "\"]",          // an escape: that one goes to the reader
      "[\"" + big + "\u00e9\",\"" + other + "\"]",          // so does one with an escape at its end
      "[\"" + big + "\xc3\xa9\", \"" + other + "\"]",      // and one with UTF-8 text
      "[\"" + std::string(4095, 'z') + "\",\"" + big + "\"]",  // one byte short of long
      " [ \"" + big + "\" ,\n\"" + big + "\" ] ",
  };
  for (const auto& text : cases) {
    SCOPED_TRACE(text.substr(0, 40));
    auto parsed = fw::parse_call_arguments("c", text);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    // The reader's own parse of the same text is the reference, so a lost, swapped or altered
    // literal shows without a written-out expectation.
    EXPECT_EQ(parsed->dump(), Json::parse(text).dump());
  }
  // The faults sit around the long literals as well as inside them: setting a literal aside must
  // not hide a missing comma, brace or value, nor let a control character or bad UTF-8 through.
  const std::string broken[] = {
      "{\"data\":\"" + big + "\"",                 // unclosed object
      "{\"data\":\"" + big,                       // unclosed literal
      "{\"" + big + "\"}",                         // a key without a value
      "[\"" + big + "\"]\"" + big + "\"",            // text after the value
      "[\"" + big + "\" \"" + big + "\"]",           // no comma between
      "[\"" + big + "\x01" + big + "\"]",           // a control character in a literal
      "[\"" + big + "\xff\"]",                     // not UTF-8
      "[\"\\q" + big + "\"]",                     // a bad escape
  };
  for (const auto& text : broken) {
    SCOPED_TRACE(text.substr(0, 40));
    auto parsed = fw::parse_call_arguments("c", text);
    // The dump is evaluated only when this assertion fails, which is when a parsed value exists.
    ASSERT_FALSE(parsed.ok()) << parsed->dump().substr(0, 80);
    EXPECT_EQ(parsed.error(), not_json);
  }
}

// The count looks at brackets outside strings and does not ask for valid JSON, so unterminated and
// unbalanced texts get an answer too. In "\\"[ the two backslashes form one escape, the next quote
// closes the string, and the bracket after it brings the depth to 1, over the limit of 0.
TEST(CallArguments, NestingCountTable) {
  struct Case {
    std::string text;
    // The greatest depth allowed, inclusive: [] reaches 1, and {"a":[{}]} reaches 3.
    size_t limit;
    bool within;
  };
  const Case cases[] = {
      {"", 0, true},
      {"1", 0, true},
      {"[]", 0, false},
      {"[]", 1, true},
      {"[[]]", 1, false},
      {"[][][]", 1, true},  // siblings do not add up
      {"]]]][[", 1, false},  // closing brackets first do not make room
      {"{\"a\":[{}]}", 3, true},
      {"{\"a\":[{}]}", 2, false},
      {"\"[[[[\"", 0, true},
      {"\"\\\"[[\"", 0, true},
      {"\"\\\\\"[", 0, false},  // an escaped backslash ends before the quote
      {"\"unterminated [[", 0, true},
      {"\"ends in a backslash\\", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fw::json_nesting_within(c.text, c.limit), c.within);
  }
}

// A result is answered as JSON text, an error as its bare text, which is why the quotes around "x"
// stay unescaped.
TEST(CallArguments, AnswersAndEvents) {
  EXPECT_EQ(fw::answer_text(fw::CommandResult(Json{{"a", 1}})), R"({"a":1})");
  EXPECT_EQ(fw::answer_text(fw::CommandResult(nullptr)), "null");
  EXPECT_EQ(fw::answer_text(fw::err("Command \"x\" not found")), "Command \"x\" not found");
  // Text that is not UTF-8 does not break the answer.
  std::string broken = fw::answer_text(fw::err(std::string("bad \xff name")));
  // The length -1 reads up to the terminating NUL, and the null end pointer asks for just a yes or
  // no.
  EXPECT_TRUE(g_utf8_validate(broken.c_str(), -1, nullptr));
  EXPECT_EQ(broken.substr(0, 4), "bad ");
  // The same holds for a value: a default dump of a string with the byte ff throws in the JSON
  // library, so answer_text has to handle it and still give a valid JSON string.
  EXPECT_TRUE(Json::parse(fw::answer_text(fw::CommandResult(std::string("x\xff")))).is_string());
  // Compared as whole text, so the order of the members counts as well as their values.
  EXPECT_EQ(fw::encode_event("vesko://update-progress", Json{{"received", 5}}, {1, 4}),
            R"({"event":"vesko://update-progress","payload":{"received":5},"handlers":[1,4]})");
}

// ---- caller origin ------------------------------------------------------------------------------

TEST(CallerOrigin, FromTheDocumentTable) {
  using Kind = fw::PageOrigin::Kind;
  struct Case {
    const char* origin;
    const char* address;
    Kind kind;
    const char* scheme;
    const char* host;
    std::optional<uint16_t> port;
  };
  const Case cases[] = {
      {"vesko-asset://localhost", "vesko-asset://localhost/index.html", Kind::Local, "", "", std::nullopt},
      {"vesko-asset://localhost", "vesko-asset://localhost/", Kind::Local, "", "", std::nullopt},
      {"vesko-asset://localhost", "vesko-asset://localhost", Kind::Local, "", "", std::nullopt},
      {"vesko-asset://localhost", "vesko-asset://localhost/index.html?x=1#y", Kind::Local, "", "", std::nullopt},
      // WebKit's error page for a missing asset stands at the asset's address.
      {"vesko-asset://localhost", "vesko-asset://localhost/missing.html", Kind::Opaque, "", "", std::nullopt},
      {"vesko-asset://other", "vesko-asset://other/index.html", Kind::Opaque, "", "", std::nullopt},
      {"vesko-asset://localhost:81", "vesko-asset://localhost:81/index.html", Kind::Opaque, "", "", std::nullopt},
      {"vesko-asset://localhost", "https://app.vesko.test/index.html", Kind::Opaque, "", "", std::nullopt},
      {"vesko-asset://localhost", "vesko-asset://u@localhost/index.html", Kind::Opaque, "", "", std::nullopt},
      {"https://app.vesko.test", "https://app.vesko.test/app", Kind::Remote, "https", "app.vesko.test", std::nullopt},
      {"https://app.vesko.test:8443", "https://app.vesko.test:8443/", Kind::Remote, "https", "app.vesko.test", 8443},
      {"https://APP.Vesko.test:443", "", Kind::Remote, "https", "app.vesko.test", std::nullopt},
      {"http://app.vesko.test", "", Kind::Remote, "http", "app.vesko.test", std::nullopt},
      // A sandboxed document on an admitted address has an opaque origin.
      {"null", "https://app.vesko.test/app", Kind::Opaque, "", "", std::nullopt},
      {"", "https://app.vesko.test/app", Kind::Opaque, "", "", std::nullopt},
      {"garbage", "", Kind::Opaque, "", "", std::nullopt},
      {"vesko-asset:", "", Kind::Opaque, "", "", std::nullopt},
      {"https://app.vesko.test/path", "", Kind::Opaque, "", "", std::nullopt},  // not an origin
      {"https://user@app.vesko.test", "", Kind::Opaque, "", "", std::nullopt},
  };
  // Only /index.html exists here, so the query and fragment of /index.html?x=1#y must be gone
  // before the lookup. The bare origin and the path / count as Local although neither is a key.
  auto exists = [](std::string_view key) { return key == "/index.html"; };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.origin) + " " + c.address);
    auto o = fw::page_origin_of(c.origin, c.address, {"vesko-asset", "localhost"}, exists);
    EXPECT_EQ(o.kind, c.kind);
    EXPECT_EQ(o.scheme, c.scheme);
    EXPECT_EQ(o.host, c.host);
    EXPECT_EQ(o.port, c.port);
  }
}

// ---- refusal before any command -----------------------------------------------------------------

class Refusal : public ::testing::Test {
 protected:
  // GoogleTest makes a new fixture for each test, so no test sees application state left by
  // another.
  Refusal() : app(test_app_context()) {}
  // Works out the caller's origin first and judges the command by it; nullopt means the call is
  // admitted, otherwise the text is the rejection. The window is passed by reference, so whatever
  // is remembered in it lasts across calls with the same one.
  std::optional<std::string> refuse(fw::WindowState& w, const char* cmd, const char* origin, const char* address) {
    return fw::refusal(app, w, cmd, fw::caller_origin(app, w, origin, address));
  }
  // Uses a new WindowState for each call, so nothing remembered from an earlier line can sway the
  // answer.
  std::optional<std::string> refuse(const char* label, const char* cmd, const char* origin,
                                    const char* address = "") {
    fw::WindowState w;
    w.label = label;
    return refuse(w, cmd, origin, address);
  }
  fw::AppState app;
};

// Label, command and origin must all fit. Most refused lines change one part of the admitted first
// line: the label vesko-game, the host evil.test, http for https, the port 8443, or the case of
// the command. The refusals share one wording that does not say which part failed.
TEST_F(Refusal, AccessGrantAndOrigin) {
  EXPECT_EQ(refuse("main", "tts_speak", "https://app.vesko.test"), std::nullopt);
  EXPECT_EQ(refuse("main", "tts_speak", "vesko-asset://localhost", "vesko-asset://localhost/index.html"), std::nullopt);
  EXPECT_EQ(refuse("main", "tts_speak", "vesko-asset://localhost", "vesko-asset://localhost/nope.html"),
            "Command tts_speak not allowed by ACL");
  EXPECT_EQ(refuse("main", "tts_speak", "vesko-asset://evil", "vesko-asset://evil/index.html"),
            "Command tts_speak not allowed by ACL");
  // The grant reaches deeper subdomains such as a.b.vesko.test, not just the host app.vesko.test.
  EXPECT_EQ(refuse("vesko-battle-1", "plugin:event|listen", "https://a.b.vesko.test"), std::nullopt);
  EXPECT_EQ(refuse("vesko-game", "tts_speak", "https://app.vesko.test"), "Command tts_speak not allowed by ACL");
  EXPECT_EQ(refuse("main", "tts_speak", "https://evil.test"), "Command tts_speak not allowed by ACL");
  // The address cannot make up for an opaque origin: null is refused although the page stands at
  // an admitted address.
  EXPECT_EQ(refuse("main", "tts_speak", "null", "https://app.vesko.test/app"), "Command tts_speak not allowed by ACL");
  EXPECT_EQ(refuse("main", "plugin:app|name", "null", "https://app.vesko.test/app"),
            "Command plugin:app|name not allowed by ACL");
  EXPECT_EQ(refuse("main", "tts_speak", "http://app.vesko.test"), "Command tts_speak not allowed by ACL");
  EXPECT_EQ(refuse("main", "tts_speak", "https://app.vesko.test:8443"), "Command tts_speak not allowed by ACL");
  EXPECT_EQ(refuse("main", "plugin:window|set_size", "https://app.vesko.test"),
            "Command plugin:window|set_size not allowed by ACL");
  EXPECT_EQ(refuse("main", "TTS_SPEAK", "https://app.vesko.test"), "Command TTS_SPEAK not allowed by ACL");
}

// One window goes through all the calls, so an origin kept too long gives a wrong answer. The
// third call shares its address with the first but has the origin null, and the last shares its
// origin with the one before but names a missing asset; origin and address must therefore both
// count when a kept result is reused.
TEST_F(Refusal, TheCachedOriginFollowsTheDocument) {
  fw::WindowState w;
  w.label = "main";
  EXPECT_EQ(refuse(w, "tts_speak", "https://app.vesko.test", "https://app.vesko.test/a"), std::nullopt);
  EXPECT_TRUE(refuse(w, "tts_speak", "https://evil.test", "https://evil.test/a"));
  EXPECT_TRUE(refuse(w, "tts_speak", "null", "https://app.vesko.test/a"));
  // Going back to the first document is admitted again, so a refusal does not stick to the window.
  EXPECT_EQ(refuse(w, "tts_speak", "https://app.vesko.test", "https://app.vesko.test/a"), std::nullopt);
  EXPECT_EQ(refuse(w, "tts_speak", "vesko-asset://localhost", "vesko-asset://localhost/"), std::nullopt);
  EXPECT_TRUE(refuse(w, "tts_speak", "vesko-asset://localhost", "vesko-asset://localhost/gone"));
}

// The bridge's checks run where the page's calls arrive, on the main thread; elsewhere the process stops.
TEST_F(Refusal, OnlyOnTheMainThread) {
#if defined(NDEBUG) && !defined(FW_TEST_BUILD)
  // Without the check the thread below would end normally and the death test would fail, so the
  // test stops here.
  GTEST_SKIP() << "main thread checks are compiled out of release builds";
#endif
  // This style runs the test binary anew for the death statement instead of carrying on from a
  // plain fork, which suits a statement that starts a thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Must come before the first refuse call, as the check needs to know which thread is the main
  // one.
  fw::record_main_thread();
  fw::WindowState w;
  w.label = "main";
  // The same call passes on the recorded thread, so the death that follows is due to the thread
  // alone.
  EXPECT_EQ(refuse(w, "tts_speak", "https://app.vesko.test", "https://app.vesko.test/a"), std::nullopt);
  // Joining inside the statement keeps the child process from getting past it before the thread
  // has run. The process must die and its standard error must match the message.
  EXPECT_DEATH(std::thread([&] { (void)refuse(w, "tts_speak", "https://app.vesko.test", "https://app.vesko.test/a"); })
                   .join(),
               "caller_origin runs on the main thread only");
}

// ---- listener registry --------------------------------------------------------------------------

TEST(ListenerRegistry, ListenUnlistenAndForget) {
  // Handler ids belong to a view: 10 is registered for views 1 and 2 at once, and removing or
  // forgetting it in one leaves the other alone.
  fw::ListenerRegistry r;
  r.listen(1, "e", 10);
  r.listen(1, "e", 11);
  r.listen(2, "e", 10);
  r.listen(2, "other", 1);
  r.listen(1, "e", 10);  // twice is once
  using Targets = std::vector<std::pair<uint64_t, std::vector<uint64_t>>>;
  // Targets are grouped by view, one entry each, with all of that view's handler ids for the
  // event.
  EXPECT_EQ(r.targets("e"), (Targets{{1, {10, 11}}, {2, {10}}}));
  r.unlisten(1, "e", 11);
  // An unknown id, and on the next line an unknown view and event, are passed over without
  // changing the registry.
  r.unlisten(1, "e", 99);
  r.unlisten(3, "nothing", 1);
  EXPECT_EQ(r.targets("e"), (Targets{{1, {10}}, {2, {10}}}));
  // Drops the view under every event name, which is why "other" is empty below as well.
  r.forget_view(2);
  EXPECT_EQ(r.targets("e"), (Targets{{1, {10}}}));
  EXPECT_TRUE(r.targets("other").empty());
  // Event names are matched with their case.
  EXPECT_TRUE(r.targets("E").empty());
}

// ---- path helpers -------------------------------------------------------------------------------

TEST(PathHelpers, Table) {
  namespace p = fw::paths;
  // The single dot and the doubled slash vanish, the double dot takes b away, and the trailing
  // slash is dropped.
  EXPECT_EQ(p::normalize("/a/./b/../c//d/"), "/a/c/d");
  // The first double dot cancels a; the second has nothing left to cancel and stays, because the
  // path is relative. At the root, as on the next line, it is dropped.
  EXPECT_EQ(p::normalize("a/../../b"), "../b");
  EXPECT_EQ(p::normalize("/../a"), "/a");
  EXPECT_EQ(p::normalize(""), ".");
  // The empty part adds nothing, and the joined text is normalized: a/b/../c becomes a/c.
  EXPECT_EQ(p::join({"a", "b/", "../c", ""}), "a/c");
  EXPECT_EQ(p::dirname("/a/b/c.txt"), "/a/b");
  // A bare name lies in the current directory, so the answer is a dot and not an empty string.
  EXPECT_EQ(p::dirname("c.txt"), ".");
  EXPECT_EQ(p::dirname("/c"), "/");
  EXPECT_EQ(p::basename("/a/b/c.txt"), "c.txt");
  EXPECT_EQ(p::basename("/a/b/c.txt", ".txt"), "c");
  EXPECT_EQ(p::basename("/a/b/"), "b");
  // Only the last suffix counts, and it comes without its dot; the leading dot of .hidden does not
  // start an extension.
  EXPECT_EQ(p::extname("/a/b/c.tar.gz"), "gz");
  EXPECT_EQ(p::extname("/a/.hidden"), "");
  EXPECT_TRUE(p::is_absolute("/x"));
  EXPECT_FALSE(p::is_absolute("x/y"));
  // An absolute part discards everything before it, the working directory included; without one,
  // as on the next line, the working directory is the base.
  EXPECT_EQ(p::resolve({"a", "/b", "c"}, "/cwd"), "/b/c");
  EXPECT_EQ(p::resolve({"a", "..", "c"}, "/cwd"), "/cwd/c");
  // Only the ending is compared, because the base directory depends on the environment the test
  // runs in.
  EXPECT_TRUE(p::directory("app_data", "io.vesko.desktop.satellites")->ends_with("/io.vesko.desktop.satellites"));
  EXPECT_FALSE(p::directory("nope", "x"));
}

}  // namespace
