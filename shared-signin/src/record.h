// The shared sign-in record and its vault entry in the freedesktop Secret Service.
#pragma once

#include "base/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace signin {

struct SharedRecord {
  uint8_t v = 1;
  std::string user_id;
  std::string refresh_token;
  int64_t updated_at = 0;
};

bool is_token_text(std::string_view s);
// v is 1, user_id 1 to 64 of [A-Za-z0-9_-], refresh_token 16 to 4096 token characters.
bool is_valid_shared_record(const SharedRecord& record);
std::optional<SharedRecord> new_shared_record(std::string_view user_id, std::string_view refresh_token);
std::string shared_record_json(const SharedRecord& record);
// The strict reader: none for anything that is not a valid record.
std::optional<SharedRecord> parse_shared_record(std::string_view text);
// The strict reader without the field rules: any v of 0 to 255, any texts.
std::optional<SharedRecord> parse_shared_record_fields(std::string_view text);

struct VaultIdentity {
  std::string service;
  std::string user;
};
VaultIdentity vault_identity();

struct VaultError {
  std::string text;
};
// The stored record; none when the vault holds none (or only a damaged or foreign secret).
using ReadOutcome = base::Result<std::optional<SharedRecord>, VaultError>;

// How long a vault operation may wait for the Secret Service: the usual time-outs of each call (the
// blocking pool, the start-up, the command-line modes), or a moment in all, for a thread that must not
// wait (the window's): an unresponsive service is then a vault error within about half a second.
enum class VaultWait { Usual, Moment };

// None of these asks the person: a locked collection is a vault error at once, so that none of them
// waits for a person, whatever lock its caller holds.
ReadOutcome read_shared_record(const VaultIdentity& id, VaultWait wait = VaultWait::Usual);
base::Result<void, VaultError> store_shared_record(const VaultIdentity& id, std::string_view json);
base::Result<void, VaultError> delete_shared_record(const VaultIdentity& id);

// Has the vault's default collection unlocked, showing the desktop's unlock prompt when it is locked and
// waiting for the person's answer. For a caller about to take the device lock: it asks first, so no
// lock is held while a person is asked.
base::Result<void, VaultError> unlock_shared_vault(const VaultIdentity& id);

}  // namespace signin
