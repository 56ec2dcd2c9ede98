// The shared record's life in the vault: read, store and delete through the Secret Service entry.
#include "record.h"
#include "vault/secret_service.h"

namespace signin {

ReadOutcome read_shared_record(const VaultIdentity& id, VaultWait wait) {
  auto opened = vault::open_vault_entry(id, wait);
  if (auto* error = std::get_if<VaultError>(&opened)) return *error;
  auto secret = std::get<std::unique_ptr<vault::VaultEntry>>(opened)->get_secret();
  if (auto* error = std::get_if<VaultError>(&secret)) return *error;
  if (std::holds_alternative<vault::NoMatchingItem>(secret)) return NoRecord{};
  // A damaged or foreign secret reads as no record; the next sign-in overwrites it.
  if (auto record = parse_shared_record(std::get<std::string>(secret))) return *record;
  return NoRecord{};
}

std::optional<VaultError> store_shared_record(const VaultIdentity& id, std::string_view json) {
  auto opened = vault::open_vault_entry(id);
  if (auto* error = std::get_if<VaultError>(&opened)) return *error;
  return std::get<std::unique_ptr<vault::VaultEntry>>(opened)->set_secret(json);
}

std::optional<VaultError> delete_shared_record(const VaultIdentity& id) {
  auto opened = vault::open_vault_entry(id);
  if (auto* error = std::get_if<VaultError>(&opened)) return *error;
  return std::get<std::unique_ptr<vault::VaultEntry>>(opened)->delete_item();
}


std::optional<VaultError> unlock_shared_vault(const VaultIdentity& id) {
  auto opened = vault::open_vault_entry(id);
  if (auto* error = std::get_if<VaultError>(&opened)) return *error;
  return std::get<std::unique_ptr<vault::VaultEntry>>(opened)->unlock_collection();
}

}  // namespace signin
