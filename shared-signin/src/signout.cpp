#include "signout.h"

namespace signin {

std::string SigninError::text() const {
  switch (kind) {
    case Kind::Busy: return "busy";
    case Kind::Refused: return "refused";
    case Kind::NoVault: return "no-vault";
    case Kind::Failed: return failed_text;
  }
  return failed_text;
}

SigninStore make_signin_store() {
  return SigninStore{shared_signin_dir(), vault_identity(), signin_http_client(), std::chrono::milliseconds(3000)};
}

base::Result<bool, SigninError> logout_shared_session(SigninStore& store) {
  // Any unlock prompt is answered before the lock is taken; under the lock the vault never asks.
  (void)unlock_shared_vault(store.vault);
  auto locked = acquire_device_lock(store.dir, store.lock_timeout);
  if (!locked) return base::fail(SigninError{SigninError::Kind::Busy, {}});

  // Every path from here gives the lock back.
  struct Release {
    DeviceLock& lock;
    ~Release() { release_device_lock(lock); }
  } release{locked.value()};

  const ReadOutcome stored = read_shared_record(store.vault);
  if (!stored) return base::fail(SigninError{SigninError::Kind::NoVault, {}});
  const std::optional<SharedRecord>& record = stored.value();

  if (record) {
    // Revoking at the platform is best effort: the local sign-out does not depend on it.
    const nlohmann::json body{{"everywhere", true}, {"refreshToken", record->refresh_token}};
    [[maybe_unused]] auto reply = store.client.post_json("/api/auth/logout", body);
  }

  if (!delete_shared_record(store.vault)) return base::fail(SigninError{SigninError::Kind::NoVault, {}});
  advance_signed_out_at(store.dir);
  return record.has_value();
}

}  // namespace signin
