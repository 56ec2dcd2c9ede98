// The vault entry: one item of the freedesktop Secret Service's default collection, spoken to over GDBus.
//
// The item is found by exactly its three attributes, whoever made it; its secret is replaced in place;
// a new item gets those three attributes only. Every call has a bounded time-out, except the wait for an
// unlock prompt, which is never timed out or dismissed. One entry is open at a time in the process.
#pragma once

#include "record.h"
#include "vault/glib_ptr.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace signin::vault {

struct NoMatchingItem {};
using SecretText = std::variant<std::string, NoMatchingItem, VaultError>;

class VaultEntry {
  struct OpenKey {
    explicit OpenKey() = default;
  };

 public:
  // Built only by open_vault_entry.
  VaultEntry(OpenKey, const VaultIdentity& id);
  ~VaultEntry();
  VaultEntry(const VaultEntry&) = delete;
  VaultEntry& operator=(const VaultEntry&) = delete;

  // The secret of the one matching item as UTF-8 text.
  SecretText get_secret();
  // Replaces the secret of the matching item, or makes the item when there is none.
  std::optional<VaultError> set_secret(std::string_view text);
  // Deletes the matching item; none is success.
  std::optional<VaultError> delete_item();

 private:
  friend std::variant<std::unique_ptr<VaultEntry>, VaultError> open_vault_entry(const VaultIdentity& id);

  struct Lookup {
    std::string collection;         // empty: the service has no default collection
    std::optional<std::string> item;
  };

  std::optional<VaultError> open();
  std::variant<VariantPtr, VaultError> call(const std::string& destination, const char* path, const char* interface,
                                            const char* method, GVariant* parameters, const char* reply_type);
  std::variant<VariantPtr, VaultError> call_service(const char* path, const char* interface, const char* method,
                                                    GVariant* parameters, const char* reply_type);
  std::variant<Lookup, VaultError> find_item();
  std::optional<VaultError> unlock_if_locked(const std::string& path, const char* interface);
  std::variant<VariantPtr, VaultError> run_prompt(const std::string& prompt_path);
  GVariant* secret_struct(std::string_view text) const;

  std::unique_lock<std::mutex> one_at_a_time_;
  MainContextPtr context_;
  std::vector<std::pair<std::string, std::string>> attributes_;
  GObjectPtr<GDBusConnection> connection_;
  std::string service_owner_;  // the unique bus name of the Secret Service
  std::string session_path_;
};

// Connects to the session bus and opens a session with the Secret Service; the item is looked for by each
// operation. The entry belongs to the thread that opened it and must be dropped on that thread.
std::variant<std::unique_ptr<VaultEntry>, VaultError> open_vault_entry(const VaultIdentity& id);

}  // namespace signin::vault
