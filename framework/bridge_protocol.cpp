#include "framework/bridge_protocol.h"

#include "base/glib_ptr.h"
#include "framework/bridge_wire.h"
#include "framework/invoke_key.h"

#include <optional>
#include <vector>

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

// A string literal at least this long whose text is printable ASCII without a backslash (a base64
// chunk, say) is not given to the JSON reader, which takes each character one by one: the reader gets
// an empty literal in its place and the text is put back into the document. Either literal is a valid
// string token, so the text is valid JSON exactly when the one read is.
constexpr size_t kLongLiteral = 4096;

// The text with the content of each long plain literal left out, those contents, and which string
// tokens of the text (counted from 0) they are.
struct LiftedLiterals {
  std::string text;
  std::vector<std::string_view> contents;
  std::vector<size_t> tokens;
};

// Printable ASCII without a backslash: a JSON string literal's text that means itself.
bool plain_ascii(std::string_view text) {
  unsigned char outside = 0;  // one pass without early exit, so that the compiler can vectorise it
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    outside |= static_cast<unsigned char>((c < 0x20) | (c > 0x7e) | (c == '\\'));
  }
  return outside == 0;
}

std::optional<LiftedLiterals> lift_long_literals(std::string_view text) {
  LiftedLiterals out;
  size_t copied = 0, at = 0, token = 0;
  for (;; ++token) {
    const size_t open = text.find('"', at);
    if (open == std::string_view::npos) break;
    const size_t close = text.find('"', open + 1);
    if (close == std::string_view::npos) break;
    if (close - open - 1 >= kLongLiteral && plain_ascii(text.substr(open + 1, close - open - 1))) {
      out.text.append(text.substr(copied, open + 1 - copied)).append(1, '"');
      out.contents.push_back(text.substr(open + 1, close - open - 1));
      out.tokens.push_back(token);
      copied = at = close + 1;
      continue;
    }
    // Any other literal: to its closing quote, a backslash taking the character after it along.
    size_t i = open + 1;
    while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
    at = i + 1;
    if (at >= text.size()) break;
  }
  if (out.contents.empty()) return std::nullopt;
  out.text.append(text.substr(copied));
  return out;
}

// Builds the document as the JSON reader does, with the lifted texts put back in their tokens.
class RestoringBuilder {
 public:
  RestoringBuilder(Json& result, const LiftedLiterals& lifted) : dom_(result, false), lifted_(lifted) {}
  bool null() { return dom_.null(); }
  bool boolean(bool value) { return dom_.boolean(value); }
  bool number_integer(Json::number_integer_t value) { return dom_.number_integer(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return dom_.number_unsigned(value); }
  bool number_float(Json::number_float_t value, const std::string& raw) { return dom_.number_float(value, raw); }
  bool string(std::string& value) { return dom_.string(restored(value)); }
  bool binary(Json::binary_t& value) { return dom_.binary(value); }
  bool start_object(std::size_t elements) { return dom_.start_object(elements); }
  bool key(std::string& value) { return dom_.key(restored(value)); }
  bool end_object() { return dom_.end_object(); }
  bool start_array(std::size_t elements) { return dom_.start_array(elements); }
  bool end_array() { return dom_.end_array(); }
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& e) {
    return dom_.parse_error(position, token, e);
  }

 private:
  std::string& restored(std::string& value) {
    if (next_ < lifted_.tokens.size() && token_ == lifted_.tokens[next_]) value.assign(lifted_.contents[next_++]);
    ++token_;
    return value;
  }

  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  const LiftedLiterals& lifted_;
  size_t token_ = 0, next_ = 0;
};

// The JSON reader's document of text, or a discarded value when text is not JSON.
Json read_json(std::string_view text) {
  auto lifted = lift_long_literals(text);
  if (!lifted) return Json::parse(text.begin(), text.end(), nullptr, false);
  Json out;
  RestoringBuilder builder(out, *lifted);
  if (!Json::sax_parse(lifted->text.begin(), lifted->text.end(), &builder)) return Json(Json::value_t::discarded);
  return out;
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
  Json args = text.find('\0') == std::string_view::npos ? read_json(text) : Json(Json::value_t::discarded);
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
