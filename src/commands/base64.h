// Lenient base64 decoding of the update chunks the page sends. Lenient on purpose: the page's uploader
// has always had its chunks taken this way. (Raw byte bodies reach the bridge as bytes, not base64.)
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace shell {

// Decodes `text` into `out` (cleared first). Tab, line feed, carriage return and space are skipped
// wherever they stand; the first '=' ends the data, whatever follows it; bits left over at the end are
// dropped, and neither the symbol count nor the padding is checked. False on any other byte outside the
// standard alphabet (then `out` holds an unspecified prefix). Reserves 3/4 of the text length plus 3.
bool decode_lenient_base64(std::string_view text, std::vector<uint8_t>& out);

// The same, giving the bytes, or nothing for a bad symbol.
std::optional<std::vector<uint8_t>> decode_lenient_base64(std::string_view text);

}  // namespace shell
