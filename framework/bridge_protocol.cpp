#include "framework/bridge_protocol.h"

#include "framework/bridge_wire.h"
#include "framework/invoke_key.h"

#include <cstring>

namespace fw {

namespace {

// A member of the call's tuple; the parent holds its data, so the view lives as long as the message.
std::string_view member_bytes(GVariant* tuple, size_t index) {
  GVariant* member = g_variant_get_child_value(tuple, index);
  gsize size = 0;
  const char* data = g_variant_is_of_type(member, G_VARIANT_TYPE_STRING)
                         ? g_variant_get_string(member, &size)
                         : static_cast<const char*>(g_variant_get_fixed_array(member, &size, 1));
  g_variant_unref(member);
  return std::string_view(data ? data : "", data ? size : 0);
}

}  // namespace

Result<CallMessage> read_call_message(GVariant* parameters, std::string_view key) {
  const bool bytes = parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE(wire::kCallBytesType));
  if (!bytes && !(parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE(wire::kCallJsonType))))
    return err("malformed call");
  if (!invoke_key_matches(key, member_bytes(parameters, 0))) return err("invalid invoke key");
  CallMessage call;
  call.origin = member_bytes(parameters, 1);
  call.address = member_bytes(parameters, 2);
  call.cmd = member_bytes(parameters, 3);
  call.bytes = bytes;
  call.body = member_bytes(parameters, 4);
  return call;
}

bool json_nesting_within(std::string_view text, size_t limit) {
  size_t depth = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    char c = *p++;
    if (c == '"') {
      // To the closing quote; a backslash takes the character after it along.
      while (p < end) {
        const void* stop = std::memchr(p, '"', static_cast<size_t>(end - p));
        const char* quote = stop ? static_cast<const char*>(stop) : end;
        const void* escape = std::memchr(p, '\\', static_cast<size_t>(quote - p));
        if (!escape) {
          p = quote == end ? end : quote + 1;
          break;
        }
        const char* after = static_cast<const char*>(escape) + 1;
        p = after < end ? after + 1 : end;
      }
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

Result<Json> parse_call_arguments(std::string_view cmd, std::string_view text) {
  if (text == "{}") return Json::object();  // the arguments of most calls, without the parser
  if (!json_nesting_within(text, kMaxArgumentNesting))
    return err("invoke: the arguments of " + std::string(cmd) + " nest deeper than " +
               std::to_string(kMaxArgumentNesting) + " levels");
  // The JSON reader takes a NUL byte for the end of its input; no JSON text holds one.
  Json args = text.find('\0') == std::string_view::npos ? Json::parse(text.begin(), text.end(), nullptr, false)
                                                          : Json(Json::value_t::discarded);
  if (args.is_discarded()) return err("invoke: the arguments of " + std::string(cmd) + " are not valid JSON");
  if (args.is_null()) return Json::object();
  return args;
}

std::string json_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string answer_text(const CommandResult& result) {
  if (result.ok) return result.value.is_null() ? std::string("null") : json_text(result.value);
  if (g_utf8_validate(result.error.data(), static_cast<gssize>(result.error.size()), nullptr)) return result.error;
  char* valid = g_utf8_make_valid(result.error.data(), static_cast<gssize>(result.error.size()));
  std::string text = valid;
  g_free(valid);
  return text;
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
