#include "framework/bridge_protocol.h"

#include "base/glib_ptr.h"
#include "framework/bridge_wire.h"
#include "framework/invoke_key.h"

#include <optional>

#include <cstring>

namespace fw {

namespace {

// Takes the text up to the next line feed (not included) from the front of rest.
std::optional<std::string_view> take_line(std::string_view& rest) {
  size_t end = rest.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view line = rest.substr(0, end);
  rest.remove_prefix(end + 1);
  return line;
}

}  // namespace

Result<CallMessage> read_call_message(GVariant* parameters, std::string_view key) {
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(wire::kCallType))) return err("malformed call");
  gsize size = 0;
  const void* data = g_variant_get_fixed_array(parameters, &size, 1);
  std::string_view rest(static_cast<const char*>(data), data ? size : 0);
  // The key's line first, looked for only as far as a key can reach.
  size_t key_end = rest.substr(0, key.size() + 1).find('\n');
  if (key_end == std::string_view::npos || !invoke_key_matches(key, rest.substr(0, key_end)))
    return err("invalid invoke key");
  rest.remove_prefix(key_end + 1);
  CallMessage call;
  auto origin = take_line(rest);
  auto address = origin ? take_line(rest) : std::nullopt;
  auto kind_and_length = address ? take_line(rest) : std::nullopt;
  if (!kind_and_length || kind_and_length->size() < 2 || kind_and_length->size() > 11 ||
      ((*kind_and_length)[0] != 'J' && (*kind_and_length)[0] != 'B'))
    return err("malformed call");
  size_t cmd_size = 0;
  for (char c : kind_and_length->substr(1)) {
    if (c < '0' || c > '9') return err("malformed call");
    cmd_size = cmd_size * 10 + static_cast<size_t>(c - '0');
  }
  if (cmd_size > rest.size()) return err("malformed call");
  call.origin = *origin;
  call.address = *address;
  call.bytes = (*kind_and_length)[0] == 'B';
  call.cmd = rest.substr(0, cmd_size);
  call.body = rest.substr(cmd_size);
  if (!g_utf8_validate(call.cmd.data(), static_cast<gssize>(call.cmd.size()), nullptr)) return err("malformed call");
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
  if (result.ok()) return result->is_null() ? std::string("null") : json_text(*result);
  const std::string& error = result.error();
  if (g_utf8_validate(error.data(), static_cast<gssize>(error.size()), nullptr)) return error;
  auto valid = base::GCharPtr::adopt(g_utf8_make_valid(error.data(), static_cast<gssize>(error.size())));
  return valid.get();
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
