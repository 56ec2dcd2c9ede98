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

using HandOff = std::variant<std::string, StartReason>;

StartReason reason_for(signin::NetError error) {
  return error == signin::NetError::Refused ? StartReason::Refused : StartReason::Offline;
}

// Everything that happens under the device lock: read, renew, store, ticket.
HandOff hand_off_under_lock(signin::SigninStore& store, const std::string& panel) {
  auto stored = signin::read_shared_record(store.vault);
  if (std::holds_alternative<signin::VaultError>(stored)) return StartReason::NoVault;
  if (std::holds_alternative<signin::NoRecord>(stored)) return StartReason::NoRecord;
  const auto& record = std::get<signin::SharedRecord>(stored);

  auto renewed = refresh_session(store.client, record.refresh_token);
  if (auto* error = std::get_if<signin::NetError>(&renewed)) {
    if (*error == signin::NetError::Refused) (void)signin::delete_shared_record(store.vault);
    return reason_for(*error);
  }
  const auto& session = std::get<RenewedSession>(renewed);

  auto next_record = signin::new_shared_record(record.user_id, session.refresh_token);
  if (!next_record) return StartReason::NoVault;
  if (signin::store_shared_record(store.vault, signin::shared_record_json(*next_record))) return StartReason::NoVault;

  auto ticket = signin::mint_ticket(store.client, session.access_token);
  if (auto* error = std::get_if<signin::NetError>(&ticket)) {
    if (*error == signin::NetError::Refused) (void)signin::delete_shared_record(store.vault);
    return reason_for(*error);
  }
  return signin::session_handoff_url(store.client.origin(), std::get<std::string>(ticket),
                                     signin::safe_next_path(panel));
}

HandOff hand_off(signin::SigninStore& store, const std::string& panel) {
  // Any unlock prompt is answered before the lock is taken.
  (void)signin::unlock_shared_vault(store.vault);
  ScopedDeviceLock lock(signin::acquire_device_lock(store.dir, store.lock_timeout));
  if (!lock.held()) return StartReason::Busy;
  HandOff outcome = hand_off_under_lock(store, panel);
  lock.release();
  return outcome;
}

}  // namespace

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

std::variant<RenewedSession, signin::NetError> refresh_session(signin::HttpClient& client,
                                                               std::string_view refresh_token) {
  const nlohmann::json body = {{"refreshToken", std::string(refresh_token)}};
  auto sent = client.post_json("/api/auth/refresh", body);
  if (auto* error = std::get_if<signin::NetError>(&sent)) return *error;
  auto reply = signin::read_json_reply(*std::get<std::unique_ptr<signin::HttpReply>>(sent));
  if (auto* error = std::get_if<signin::NetError>(&reply)) return *error;
  const auto& value = std::get<nlohmann::json>(reply);
  if (!value.is_object()) return signin::NetError::BadReply;
  auto token = value.find("token");
  if (token == value.end() || !token->is_string()) return signin::NetError::BadReply;
  auto next_refresh = value.find("refreshToken");
  if (next_refresh == value.end() || !next_refresh->is_string()) return signin::NetError::BadReply;
  return RenewedSession{token->get<std::string>(), next_refresh->get<std::string>()};
}

std::string resolve_start_address_on(signin::SigninStore& store, const std::string& panel) {
  // Taken before the lock, whatever follows: a sign-out made before this start never makes this
  // process's own watcher react.
  last_seen_signed_out_at.exchange(signin::read_signed_out_at(store.dir));
  HandOff outcome = hand_off(store, panel);
  if (auto* address = std::get_if<std::string>(&outcome)) {
    log_signin("start: shared session \xE2\x86\x92 ticket hand-off");  // U+2192 RIGHTWARDS ARROW
    return *address;
  }
  log_signin(std::string("start: own sign-in (") + start_reason_text(std::get<StartReason>(outcome)) + ")");
  return panel;
}

std::string resolve_start_address(const std::string& panel) {
  if (!shared_signin_enabled()) {
    log_signin("start: off");
    return panel;
  }
  auto store = signin::make_signin_store();
  return resolve_start_address_on(store, panel);
}

}  // namespace shell
