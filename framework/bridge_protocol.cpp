#include "framework/bridge_protocol.h"

#include <glib.h>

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

std::optional<std::string> decode_base64(const std::string& text) {
  // g_base64_decode skips what is not base64; refuse such text instead of guessing.
  for (char c : text) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
              c == '=';
    if (!ok) return std::nullopt;
  }
  gsize len = 0;
  guchar* raw = g_base64_decode(text.c_str(), &len);
  std::string out(reinterpret_cast<const char*>(raw), len);
  g_free(raw);
  return out;
}

}  // namespace

RelayParse parse_relay_message(std::string_view text) {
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
  Json envelope = Json::parse(body.begin(), body.end(), nullptr, false);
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
