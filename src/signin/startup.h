// The start-up hand-off: a stored shared sign-in becomes a ticket hand-off address.
#pragma once

#include "base/result.h"
#include "shared-signin/src/net/client.h"
#include "shared-signin/src/signout.h"

#include <string>
#include <string_view>

namespace shell {

// Off only when VESKO_SHARED_SIGNIN, trimmed, is exactly "0". Read afresh at each call.
bool shared_signin_enabled();
// The switch rule on a raw value of VESKO_SHARED_SIGNIN (absent when unset).
bool shared_signin_enabled_for(const char* value);

// Gives the hand-off address, or the panel address; logs one line on standard error.
std::string resolve_start_address(const std::string& panel);
// The same after the switch, on a given store (its client's origin is the hand-off address's origin).
std::string resolve_start_address_on(signin::SigninStore& store, const std::string& panel);

// Why the page has to sign in by itself.
enum class StartReason { NoRecord, Refused, Offline, Busy, NoVault };
const char* start_reason_text(StartReason reason);

struct RenewedSession {
  std::string access_token;
  std::string refresh_token;
};
// POST /api/auth/refresh {"refreshToken"}: the new access and refresh tokens.
base::Result<RenewedSession, signin::NetError> refresh_session(signin::HttpClient& client,
                                                                std::string_view refresh_token);

}  // namespace shell
