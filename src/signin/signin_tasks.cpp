#include "src/signin/signin_tasks.h"

#include "shared-signin/src/record.h"
#include "src/signin/device_lock_guard.h"
#include "src/signin/signin_log.h"
#include "base/utf8.h"

#include <chrono>
#include <string_view>

namespace shell {
namespace {

using signin::SigninError;

SigninError error_for(signin::NetError error) {
  switch (error) {
    case signin::NetError::Refused: return SigninError{SigninError::Kind::Refused, {}};
    case signin::NetError::Unavailable: return SigninError{SigninError::Kind::Failed, "unavailable"};
    case signin::NetError::BadReply: return SigninError{SigninError::Kind::Failed, "bad-reply"};
  }
  return SigninError{SigninError::Kind::Failed, "unavailable"};
}

base::Failure<SigninError> busy() { return base::fail(SigninError{SigninError::Kind::Busy, {}}); }
base::Failure<SigninError> no_vault() { return base::fail(SigninError{SigninError::Kind::NoVault, {}}); }
base::Failure<SigninError> failed(std::string text) {
  return base::fail(SigninError{SigninError::Kind::Failed, std::move(text)});
}

using Step = base::Result<void, SigninError>;

// Under the lock: a ticket (just minted, or the page's) is redeemed and its session stored as the record.
Step store_session_record(signin::SigninStore& store, std::string_view ticket) {
  auto session = signin::fetch_client_session(store.client, ticket);
  if (!session) return base::fail(error_for(session.error()));
  auto record = signin::new_shared_record(session->user_id, session->refresh_token);
  if (!record) return no_vault();
  if (!signin::store_shared_record(store.vault, signin::shared_record_json(*record))) return no_vault();
  return {};
}

Step mint_under_lock(signin::SigninStore& store, const std::string& access) {
  auto ticket = signin::mint_ticket(store.client, access);
  if (!ticket) return base::fail(error_for(ticket.error()));
  return store_session_record(store, ticket.value());
}

template <class UnderLock>
Step with_device_lock(signin::SigninStore& store, UnderLock&& work) {
  return under_device_lock<Step>(store, busy(), std::forward<UnderLock>(work));
}

TaskOutcome logged(std::string_view step, Step done) {
  if (!done) {
    log_signin(std::string(step) + ": " + done.error().text());
    return base::fail(done.release_error());
  }
  log_signin(std::string(step) + ": shared record written");
  return true;
}

}  // namespace

signin::SigninStore signin_store_in(const std::filesystem::path& dir) {
  return signin::SigninStore{dir, signin::vault_identity(), signin::signin_http_client(),
                             std::chrono::milliseconds(3000)};
}

TaskOutcome run_mint_task(signin::SigninStore& store, const std::string& access) {
  if (base::trim_unicode_space(access).empty()) return logged("mint", failed("bad-token"));
  // The trimmed text only decides emptiness; the platform gets the token as the page sent it.
  return logged("mint", with_device_lock(store, [&] { return mint_under_lock(store, access); }));
}

TaskOutcome run_adopt_task(signin::SigninStore& store, const std::string& ticket) {
  if (base::trim_unicode_space(ticket).empty()) return logged("adopt", failed("bad-ticket"));
  return logged("adopt", with_device_lock(store, [&] { return store_session_record(store, ticket); }));
}

TaskOutcome run_forget_task(signin::SigninStore& store) {
  auto outcome = signin::logout_shared_session(store);
  if (!outcome) {
    log_signin("forget: " + outcome.error().text());
    return outcome;
  }
  log_signin(*outcome ? "forget: record removed" : "forget: no record");
  return outcome;
}

}  // namespace shell
