// Any input: no crash, no read out of bounds; a parsed URL written back and parsed again is the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "url/url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto url = url::parse(input);
  if (!url) return 0;
  const std::string href = url->href();
  (void)url->origin();
  const auto again = url::parse(href);
  if (!again || again->href() != href || again->host != url->host || again->origin() != url->origin()) std::abort();
  return 0;
}
