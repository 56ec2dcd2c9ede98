// The shared record's life in the vault: read, store and delete through the Secret Service entry.
#include "record.h"
#include "vault/secret_service.h"

namespace signin {

ReadOutcome read_shared_record(const VaultIdentity& id, VaultWait wait) {
  auto entry = TRY(vault::open_vault_entry(id, wait));
  const std::optional<std::string> secret = TRY(entry->get_secret());
  // A damaged or foreign secret reads as no record; the next sign-in overwrites it.
  if (!secret) return std::optional<SharedRecord>();
  return parse_shared_record(*secret);
}

base::Result<void, VaultError> store_shared_record(const VaultIdentity& id, std::string_view json) {
  auto entry = TRY(vault::open_vault_entry(id));
  return entry->set_secret(json);
}

base::Result<void, VaultError> delete_shared_record(const VaultIdentity& id) {
  auto entry = TRY(vault::open_vault_entry(id));
  return entry->delete_item();
}

base::Result<void, VaultError> unlock_shared_vault(const VaultIdentity& id) {
  auto entry = TRY(vault::open_vault_entry(id));
  return entry->unlock_collection();
}

}  // namespace signin
