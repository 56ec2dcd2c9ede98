// The ticket hand-off address on the platform web origin.
#pragma once

#include <string>
#include <string_view>

namespace signin {

std::string percent_encode(std::string_view text);
std::string safe_next_path(std::string_view text);
// origin defaults to PLATFORM_ORIGIN.
std::string session_handoff_url(std::string_view ticket, std::string_view next_path);
std::string session_handoff_url(std::string_view origin, std::string_view ticket, std::string_view next_path);

}  // namespace signin
