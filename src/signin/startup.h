// The start-up hand-off: a stored shared sign-in becomes a ticket hand-off address.
#pragma once

#include <string>

namespace shell {

// Off only when VESKO_SHARED_SIGNIN, trimmed, is exactly "0". Read afresh at each call.
bool shared_signin_enabled();

// Gives the hand-off address, or the panel address; logs one line on standard error.
std::string resolve_start_address(const std::string& panel);

}  // namespace shell
