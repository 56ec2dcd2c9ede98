// Punycode (RFC 3492) for the labels of internationalised domain names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace url::detail {

// Encodes code points to the Punycode text of one label (without "xn--"). Empty on overflow.
std::optional<std::string> punycode_encode(std::u32string_view code_points);

// Decodes the Punycode text of one label (without "xn--"). Empty when it is not valid Punycode.
std::optional<std::u32string> punycode_decode(std::string_view text);

// UTF-8 <-> code points for text known to be valid UTF-8 (decode) or valid scalar values (encode).
std::u32string utf8_to_code_points(std::string_view text);
void append_utf8(std::string& out, char32_t code_point);

}  // namespace url::detail
