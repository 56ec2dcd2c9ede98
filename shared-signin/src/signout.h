// One shared sign-in operation's handle, its failures, and the sign-out.
#pragma once

#include "base/result.h"
#include "net/client.h"
#include "record.h"
#include "signin_dir.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace signin {

struct SigninStore {
  std::filesystem::path dir;
  VaultIdentity vault;
  HttpClient client;
  std::chrono::milliseconds lock_timeout{3000};
};

struct SigninError {
  enum class Kind { Busy, Refused, NoVault, Failed } kind;
  std::string failed_text;  // for Failed
  std::string text() const;  // "busy", "refused", "no-vault" or the carried text
};

// Fresh store: shared_signin_dir(), vault_identity(), signin_http_client(), 3 s.
SigninStore make_signin_store();

// true when a record existed (revoked and removed), false when none did.
base::Result<bool, SigninError> logout_shared_session(SigninStore& store);

}  // namespace signin
