// Domain to ASCII: UTS #46 processing (non-transitional, no hyphen or DNS length checks, bidi and
// joiner checks on) of a domain given as valid UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace url::detail {

// The lower-case ASCII form of `domain`, or empty when UTS #46 processing fails. Does not check
// for forbidden domain code points; the caller does.
std::optional<std::string> domain_to_ascii(std::string_view domain);

}  // namespace url::detail
