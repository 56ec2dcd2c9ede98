// Byte-level text helpers: UTF-8 validity and trimming of Unicode white space.
#pragma once

#include <cstddef>
#include <string_view>

namespace base {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
// NUL is a valid character.
bool is_valid_utf8(std::string_view bytes);

// Byte length of the well-formed character at the start of the bytes; 0 when they start with none.
std::size_t char_length(std::string_view bytes);

// Drops leading and trailing characters with the Unicode White_Space property. Bytes that do not form a
// well-formed character are never white space.
std::string_view trim_unicode_space(std::string_view text);

}  // namespace base
