// Byte-level text helpers: UTF-8 validity and trimming of Unicode white space.
#pragma once

#include <string_view>

namespace signin::text {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
// NUL is a valid character.
bool is_valid_utf8(std::string_view bytes);

// Drops leading and trailing characters with the Unicode White_Space property. Bytes that do not form a
// well-formed character are never white space.
std::string_view trim_unicode_space(std::string_view text);

}  // namespace signin::text
