// Any argument text from a page: reading it never crashes or recurses without bound, the nesting count
// agrees with a plain byte-by-byte count, and a parsed value never nests deeper than the limit. The same
// bytes as a call message are read, or refused, without a crash, and every part read lies inside them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/bridge_protocol.h"
#include "framework/bridge_wire.h"

namespace {

// The deepest nesting of the text, counted one byte at a time.
size_t plain_depth(std::string_view text) {
  size_t depth = 0, deepest = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

// The nesting of a parsed value, without recursion.
size_t value_depth(const fw::Json& root) {
  size_t deepest = 0;
  std::vector<std::pair<const fw::Json*, size_t>> stack{{&root, 0}};
  while (!stack.empty()) {
    auto [v, d] = stack.back();
    stack.pop_back();
    if (!v->is_structured()) continue;
    deepest = std::max(deepest, d + 1);
    for (const auto& child : *v) stack.emplace_back(&child, d + 1);
  }
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const size_t depth = plain_depth(text);
  for (size_t limit : {size_t{0}, size_t{1}, size_t{3}, depth, depth ? depth - 1 : 0})
    if (fw::json_nesting_within(text, limit) != (depth <= limit)) std::abort();
  auto args = fw::parse_call_arguments("c", text);
  if (args && value_depth(*args) > fw::kMaxArgumentNesting) std::abort();
  // Within the limit, the bridge reads what the JSON reader reads (long literals take a shorter road).
  if (depth <= fw::kMaxArgumentNesting && text.find('\0') == std::string_view::npos) {
    const fw::Json plain = fw::Json::parse(text.begin(), text.end(), nullptr, false);
    if (plain.is_discarded() != !args) std::abort();
    if (args && !plain.is_null() && *args != plain) std::abort();
  }
  GVariant* message = g_variant_ref_sink(
      g_variant_new_from_data(G_VARIANT_TYPE(fw::wire::kCallType), data, size, FALSE, nullptr, nullptr));
  auto call = fw::read_call_message(message, "k");
  if (call && call->cmd.size() + call->body.size() + call->origin.size() + call->address.size() > size) std::abort();
  g_variant_unref(message);
  return 0;
}
