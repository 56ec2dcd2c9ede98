#include "framework/bridge_protocol.h"

#include <glib.h>

#include <cstring>

namespace fw {

namespace {

std::optional<uint64_t> call_id(const Json& envelope) {
  auto it = envelope.find("id");
  if (it == envelope.end() || !it->is_number_unsigned()) return std::nullopt;
  return it->get<uint64_t>();
}

// The page API writes the id first; a body that is not valid JSON can still be answered through it.
std::optional<uint64_t> leading_id(std::string_view body) {
  constexpr std::string_view kStart = "{\"id\":";
  if (body.substr(0, kStart.size()) != kStart) return std::nullopt;
  uint64_t id = 0;
  size_t i = kStart.size(), digits = 0;
  for (; i < body.size() && body[i] >= '0' && body[i] <= '9' && digits < 16; ++i, ++digits) id = id * 10 + (body[i] - '0');
  if (digits == 0 || i >= body.size() || body[i] != ',') return std::nullopt;
  return id;
}

std::optional<std::string> decode_base64(std::string_view text) {
  // g_base64_decode skips what is not base64; refuse such text instead of guessing.
  for (char c : text) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
              c == '=';
    if (!ok) return std::nullopt;
  }
  // As g_base64_decode, without needing a NUL after the text.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  gint state = 0;
  guint save = 0;
  out.resize(g_base64_decode_step(text.data(), text.size(), reinterpret_cast<guchar*>(out.data()), &state, &save));
  return out;
}

// ---- the page API's own envelope, read without building a JSON tree of it ----------------------
//
// The page API writes {"id":N,"cmd":"...","key":"...","args":V} (or "bytes":"..." for a byte body)
// with no white space, and the command name and key need no escapes. Such a text is read here
// directly, and only V goes through the JSON parser; an object whose members are plain strings
// (an update chunk's base64 text), true, false or null is built without it. Anything else (escapes,
// other characters, white space, duplicate names, numbers) goes to the generic reader, so the
// result is always the generic reader's.

// True when no byte is a control character, a backslash or beyond ASCII: such JSON string text
// means itself, and the JSON parser would accept it as it stands.
bool plain_string_text(std::string_view s) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t x;
    std::memcpy(&x, s.data() + i, 8);
    // Where no byte is beyond ASCII, these have a high bit set exactly when some byte is below 0x20,
    // or is a backslash.
    uint64_t below_space = (x - kOnes * 0x20) & ~x;
    uint64_t b = x ^ (kOnes * '\\');
    uint64_t backslash = (b - kOnes) & ~b;
    if ((x | below_space | backslash) & kHigh) return false;
  }
  for (; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == '\\' || c >= 0x80) return false;
  }
  return true;
}

// Takes `"<plain text>"` from the front of rest; the text without its quotes.
std::optional<std::string_view> take_plain_string(std::string_view& rest) {
  if (rest.empty() || rest[0] != '"') return std::nullopt;
  const void* end = std::memchr(rest.data() + 1, '"', rest.size() - 1);
  if (!end) return std::nullopt;
  size_t len = static_cast<size_t>(static_cast<const char*>(end) - rest.data()) - 1;
  std::string_view text = rest.substr(1, len);
  if (!plain_string_text(text)) return std::nullopt;
  rest.remove_prefix(len + 2);
  return text;
}

bool take_literal(std::string_view& rest, std::string_view literal) {
  if (rest.substr(0, literal.size()) != literal) return false;
  rest.remove_prefix(literal.size());
  return true;
}

// {"name":"text","flag":true,...} with plain strings, true, false and null only, each name once, and
// a few members at most.
std::optional<Json> plain_object(std::string_view text) {
  constexpr size_t kMostMembers = 16;  // the check for a repeated name looks at every earlier one
  std::string_view rest = text;
  if (!take_literal(rest, "{")) return std::nullopt;
  Json object = Json::object();
  if (take_literal(rest, "}")) return rest.empty() ? std::optional<Json>(std::move(object)) : std::nullopt;
  while (object.size() < kMostMembers) {
    auto name = take_plain_string(rest);
    if (!name || !take_literal(rest, ":")) return std::nullopt;
    for (const auto& member : object.items())
      if (member.key() == *name) return std::nullopt;  // the generic reader decides about duplicates
    if (auto value = take_plain_string(rest))
      object.emplace(std::string(*name), Json(std::string(*value)));
    else if (take_literal(rest, "true"))
      object.emplace(std::string(*name), Json(true));
    else if (take_literal(rest, "false"))
      object.emplace(std::string(*name), Json(false));
    else if (take_literal(rest, "null"))
      object.emplace(std::string(*name), Json(nullptr));
    else
      return std::nullopt;
    if (take_literal(rest, "}")) return rest.empty() ? std::optional<Json>(std::move(object)) : std::nullopt;
    if (!take_literal(rest, ",")) return std::nullopt;
  }
  return std::nullopt;
}

// The call of an envelope in the page API's own form, or nothing to have the generic reader decide.
std::optional<RelayCall> page_api_envelope(std::string_view text) {
  if (text.size() < 2 || (text[0] != 'T' && text[0] != 'F')) return std::nullopt;
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  size_t line_end = text.find('\n');
  if (line_end == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(line_end + 1);
  if (!take_literal(rest, "{\"id\":")) return std::nullopt;
  // An unsigned JSON integer without a leading zero, small enough to need no range check.
  size_t digits = 0;
  uint64_t id = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') id = id * 10 + (rest[digits++] - '0');
  if (digits == 0 || digits > 18 || (digits > 1 && rest[0] == '0')) return std::nullopt;
  rest.remove_prefix(digits);
  RelayCall call;
  call.top_frame = text[0] == 'T';
  call.origin = std::string(text.substr(1, line_end - 1));
  call.id = id;
  if (!take_literal(rest, ",\"cmd\":")) return std::nullopt;
  auto cmd = take_plain_string(rest);
  if (!cmd || !take_literal(rest, ",\"key\":")) return std::nullopt;
  auto key = take_plain_string(rest);
  if (!key) return std::nullopt;
  call.cmd = std::string(*cmd);
  call.key = std::string(*key);
  if (take_literal(rest, ",\"bytes\":")) {
    auto base64 = take_plain_string(rest);
    if (!base64 || rest != "}") return std::nullopt;
    auto body = decode_base64(*base64);
    if (!body) return std::nullopt;
    call.payload = std::move(*body);
    return call;
  }
  if (!take_literal(rest, ",\"args\":") || rest.size() < 2 || rest.back() != '}') return std::nullopt;
  // What stands between "args": and the envelope's closing brace is the argument value, if it is
  // one JSON text by itself (else the generic reader finds out what the whole is).
  std::string_view value_text = rest.substr(0, rest.size() - 1);
  std::optional<Json> args = plain_object(value_text);
  if (!args) {
    Json parsed = Json::parse(value_text.begin(), value_text.end(), nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    args = std::move(parsed);
  }
  if (args->is_null())
    call.payload = Json::object();
  else
    call.payload = std::move(*args);
  return call;
}

}  // namespace

RelayParse parse_relay_message(std::string_view text) {
  if (auto call = page_api_envelope(text)) {
    RelayParse out;
    out.id = call->id;
    out.call = std::move(*call);
    return out;
  }
  return parse_relay_message_generic(text);
}


RelayParse parse_relay_message_generic(std::string_view text) {
  RelayParse out;
  if (text.size() < 2 || (text[0] != 'T' && text[0] != 'F')) {
    out.error = "malformed call";
    return out;
  }
  size_t line_end = text.find('\n');
  if (line_end == std::string_view::npos) {
    out.error = "malformed call";
    return out;
  }
  std::string_view body = text.substr(line_end + 1);
  // The JSON reader takes a NUL byte for the end of its input; no JSON text holds one.
  Json envelope = body.find('\0') == std::string_view::npos ? Json::parse(body.begin(), body.end(), nullptr, false)
                                                              : Json(Json::value_t::discarded);
  if (envelope.is_discarded() || !envelope.is_object()) {
    out.id = leading_id(body);
    out.error = "the call is not valid JSON";
    return out;
  }
  out.id = call_id(envelope);
  if (!out.id) {
    out.error = "malformed call";
    return out;
  }
  RelayCall call;
  call.top_frame = text[0] == 'T';
  call.origin = std::string(text.substr(1, line_end - 1));
  call.id = *out.id;
  auto cmd = envelope.find("cmd");
  if (cmd == envelope.end() || !cmd->is_string()) {
    out.error = "invalid command name";
    return out;
  }
  call.cmd = std::move(cmd->get_ref<std::string&>());
  auto key = envelope.find("key");
  if (key != envelope.end() && key->is_string()) call.key = std::move(key->get_ref<std::string&>());
  auto bytes = envelope.find("bytes");
  if (bytes != envelope.end()) {
    std::optional<std::string> body;
    if (bytes->is_string()) body = decode_base64(bytes->get_ref<const std::string&>());
    if (!body) {
      out.error = "malformed call";
      return out;
    }
    call.payload = std::move(*body);
  } else {
    auto args = envelope.find("args");
    if (args == envelope.end() || args->is_null())
      call.payload = Json::object();
    else
      call.payload = std::move(*args);
  }
  out.call = std::move(call);
  return out;
}

std::string json_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string encode_answer(uint64_t id, const CommandResult& result) {
  std::string out = "{\"id\":";
  out += std::to_string(id);
  if (result.ok) {
    out += ",\"ok\":";
    if (result.value.is_null())
      out += "null";  // the answer of most commands, without the serializer
    else
      out += json_text(result.value);
  } else {
    out += ",\"err\":";
    out += json_text(Json(result.error));
  }
  out += '}';
  return out;
}

std::string encode_event(std::string_view event, const Json& payload, const std::vector<uint64_t>& handlers) {
  std::string out = "{\"event\":";
  out += json_text(Json(std::string(event)));
  out += ",\"payload\":";
  out += json_text(payload);
  out += ",\"handlers\":[";
  for (size_t i = 0; i < handlers.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(handlers[i]);
  }
  out += "]}";
  return out;
}

}  // namespace fw
