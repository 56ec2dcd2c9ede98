/*
 * Chooses the address the window opens at start-up: a ticket hand-off address when the stored
 * shared session can be renewed, otherwise the panel address it was given. resolve_start_address
 * applies the environment switch, and resolve_start_address_on then notes the current sign-out
 * marker and does the rest under the device lock. Each step that fails there ends the attempt with
 * a StartReason, which goes into the log line while the caller just gets the panel address back.
 * The marker is kept in the same atomic that the sign-out watcher compares against.
 */
#include "src/signin/startup.h"

#include "shared-signin/src/record.h"
#include "shared-signin/src/signin_dir.h"
#include "shared-signin/src/url/handoff.h"
#include "src/signin/device_lock_guard.h"
#include "src/signin/signin_log.h"
#include "src/signin/watcher.h"
#include "base/utf8.h"

#include <cstdlib>

namespace shell {
namespace {

// The hand-off address, or why there is none.
using HandOff = base::Result<std::string, StartReason>;

// Two outcomes only: whatever is not a refusal counts as Offline, a malformed reply (BadReply)
// included, and such errors leave the stored record in place.
base::Failure<StartReason> reason_for(signin::NetError error) {
  return base::fail(error == signin::NetError::Refused ? StartReason::Refused : StartReason::Offline);
}

// A record the platform refused is removed, so that the next start does not offer it again.
void forget_if_refused(signin::SigninStore& store, signin::NetError error) {
  if (error == signin::NetError::Refused) (void)signin::delete_shared_record(store.vault);
}

// Everything that happens under the device lock: read, renew, store, ticket.
HandOff hand_off_under_lock(signin::SigninStore& store, const std::string& panel) {
  auto stored = signin::read_shared_record(store.vault);
  if (!stored) return base::fail(StartReason::NoVault);
  if (!stored->has_value()) return base::fail(StartReason::NoRecord);
  const signin::SharedRecord& record = **stored;

  auto renewed = refresh_session(store.client, record.refresh_token);
  if (!renewed) {
    forget_if_refused(store, renewed.error());
    return reason_for(renewed.error());
  }

  // The renewed refresh token is stored before the ticket is asked for. If minting then fails for
  // lack of a network, the next start still finds the newest token and not the one already used.
  auto next_record = signin::new_shared_record(record.user_id, renewed->refresh_token);
  if (!next_record) return base::fail(StartReason::NoVault);
  if (!signin::store_shared_record(store.vault, signin::shared_record_json(*next_record)))
    return base::fail(StartReason::NoVault);

  auto ticket = signin::mint_ticket(store.client, renewed->access_token);
  if (!ticket) {
    forget_if_refused(store, ticket.error());
    return reason_for(ticket.error());
  }
  return signin::session_handoff_url(store.client.origin(), *ticket, signin::safe_next_path(panel));
}

HandOff hand_off(signin::SigninStore& store, const std::string& panel) {
  return under_device_lock<HandOff>(store, base::fail(StartReason::Busy),
                                    [&] { return hand_off_under_lock(store, panel); });
}

}  // namespace

// Anything but a clear "0" leaves the feature on: unset, empty, "00", "false" and text that is not
// UTF-8 all give true, while " 0 " gives false. The null test comes first because a string_view
// must not be built from a null pointer.
bool shared_signin_enabled_for(const char* value) {
  if (value == nullptr) return true;
  std::string_view text(value);
  if (!base::is_valid_utf8(text)) return true;
  return base::trim_unicode_space(text) != "0";
}

bool shared_signin_enabled() { return shared_signin_enabled_for(std::getenv("VESKO_SHARED_SIGNIN")); }

const char* start_reason_text(StartReason reason) {
  switch (reason) {
    case StartReason::NoRecord: return "no-record";
    case StartReason::Refused: return "refused";
    case StartReason::Offline: return "offline";
    case StartReason::Busy: return "busy";
    case StartReason::NoVault: return "no-vault";
  }
  return "offline";
}

// Both tokens must be present as strings, or the whole reply is BadReply; the caller therefore
// never stores a record built from half a reply. TRY passes a transport or reply error straight
// back to the caller.
base::Result<RenewedSession, signin::NetError> refresh_session(signin::HttpClient& client,
                                                                std::string_view refresh_token) {
  const nlohmann::json body = {{"refreshToken", std::string(refresh_token)}};
  auto sent = TRY(client.post_json("/api/auth/refresh", body));
  const nlohmann::json value = TRY(signin::read_json_reply(*sent));
  if (!value.is_object()) return base::fail(signin::NetError::BadReply);
  auto token = value.find("token");
  if (token == value.end() || !token->is_string()) return base::fail(signin::NetError::BadReply);
  auto next_refresh = value.find("refreshToken");
  if (next_refresh == value.end() || !next_refresh->is_string()) return base::fail(signin::NetError::BadReply);
  return RenewedSession{token->get<std::string>(), next_refresh->get<std::string>()};
}

std::string resolve_start_address_on(signin::SigninStore& store, const std::string& panel) {
  // Taken before the lock, whatever follows: a sign-out made before this start never makes this
  // process's own watcher react.
  last_seen_signed_out_at.exchange(signin::read_signed_out_at(store.dir));
  HandOff outcome = hand_off(store, panel);
  if (outcome) {
    log_signin("start: shared session \xE2\x86\x92 ticket hand-off");  // U+2192 RIGHTWARDS ARROW
    return outcome.release_value();
  }
  log_signin(std::string("start: own sign-in (") + start_reason_text(outcome.error()) + ")");
  return panel;
}

std::string resolve_start_address(const std::string& panel) {
  if (!shared_signin_enabled()) {
    log_signin("start: off");
    return panel;
  }
  // The store is made only once the switch is known to be on, so a start with the feature off
  // touches neither vault nor lock.
  auto store = signin::make_signin_store();
  return resolve_start_address_on(store, panel);
}

}  // namespace shell
