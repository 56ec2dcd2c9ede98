// Any panel address: the next path is always a path on the same origin, and the hand-off address keeps its
// two values inside their query parameters.
#include "url/handoff.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool is_unreserved_or_escape(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '%';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string path = signin::safe_next_path(text);
  if (path.empty() || path[0] != '/') std::abort();
  // A browser reads "//h", "/\\h" and "/<tab>/h" alike: each would name another host.
  if (path.size() > 1 && (path[1] == '/' || path[1] == '\\' || path[1] == '\t' || path[1] == '\n' || path[1] == '\r'))
    std::abort();
  if (path.size() > text.size() + 1) std::abort();

  const std::string encoded = signin::percent_encode(path);
  for (const char c : encoded)
    if (!is_unreserved_or_escape(c)) std::abort();

  const std::string url = signin::session_handoff_url("https://o.test", text, path);
  const std::string_view prefix = "https://o.test/api/sso/session?ticket=";
  if (url.compare(0, prefix.size(), prefix) != 0) std::abort();
  if (url.find('&') != url.rfind('&')) std::abort();  // only the separator of the two values
  return 0;
}
