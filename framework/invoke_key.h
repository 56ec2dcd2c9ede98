// The per-process invoke key: a random secret written into the page API script. Calls without it are refused.
#pragma once

#include <string>
#include <string_view>

namespace fw {

// 32 random bytes from the system's random source, as 64 lower-case hex digits.
std::string make_invoke_key();

// Compares in time independent of where the texts differ.
bool invoke_key_matches(std::string_view expected, std::string_view given);

}  // namespace fw
