// Host parsing of the URL Standard: domains, IPv4 and IPv6 addresses, opaque hosts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace url::detail {

// The serialized host for `input` (as it stands between the authority's delimiters), or empty on
// failure. `special` selects domain parsing (special schemes) over opaque-host parsing.
std::optional<std::string> parse_host(std::string_view input, bool special);

}  // namespace url::detail
