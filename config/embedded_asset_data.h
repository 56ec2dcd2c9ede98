// The brotli-compressed placeholder page, written into a generated source at build time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace config::generated {
extern const uint8_t index_html_br[];
extern const size_t index_html_br_size;
}  // namespace config::generated
