#include "framework/bridge_protocol.h"

#include <glib.h>

#include <cstring>

namespace fw {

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
