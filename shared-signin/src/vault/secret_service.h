// The vault entry: one item of the freedesktop Secret Service's default collection, spoken to over GDBus.
//
// The item is found by exactly its three attributes, whoever made it; its secret is replaced in place;
// a new item gets those three attributes only. Every call has a bounded time-out. Only unlock_collection
// asks the person (the desktop's unlock prompt), and its wait for the answer is never timed out or
// dismissed; every other operation takes a locked collection as a vault error at once. The record
// operations of the blocking work take turns within the process; a moment's read and an unlock wait for
// no other thread's call.
#pragma once

#include "record.h"
#include "base/glib_ptr.h"

#include <gio/gio.h>

#include <chrono>
#include <memory>
#include <optional>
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
  VaultEntry(OpenKey, const VaultIdentity& id, VaultWait wait);
  ~VaultEntry();
  VaultEntry(const VaultEntry&) = delete;
  VaultEntry& operator=(const VaultEntry&) = delete;

  // The secret of the one matching item as UTF-8 text.
  SecretText get_secret();
  // Replaces the secret of the matching item, or makes the item when there is none.
  std::optional<VaultError> set_secret(std::string_view text);
  // Deletes the matching item; none is success.
  std::optional<VaultError> delete_item();
  // Has the default collection unlocked: when it is locked, shows the unlock prompt and waits for the
  // person's answer. One prompt of this process at a time; the others wait for it, then look again.
  std::optional<VaultError> unlock_collection();

 private:
  friend std::variant<std::unique_ptr<VaultEntry>, VaultError> open_vault_entry(const VaultIdentity& id,
                                                                                VaultWait wait);

  struct Lookup {
    std::string collection;         // empty: the service has no default collection
    std::optional<std::string> item;
  };

  std::optional<VaultError> open();
  std::optional<VaultError> open_session();
  std::variant<base::GRefPtr<GVariant>, VaultError> call(const std::string& destination, const char* path, const char* interface,
                                            const char* method, GVariant* parameters, const char* reply_type);
  std::variant<base::GRefPtr<GVariant>, VaultError> call_service(const char* path, const char* interface, const char* method,
                                                    GVariant* parameters, const char* reply_type);
  std::variant<Lookup, VaultError> find_item();
  std::variant<std::string, VaultError> default_collection();
  std::variant<bool, VaultError> is_locked(const std::string& path, const char* interface);
  std::optional<VaultError> refuse_if_locked(const std::string& path, const char* interface);
  std::variant<base::GRefPtr<GVariant>, VaultError> run_prompt(const std::string& prompt_path);
  GVariant* secret_struct(std::string_view text) const;
  // The time-out for the next call: the usual one, or what is left of the operation's moment.
  std::optional<std::chrono::milliseconds> time_left() const;

  std::optional<std::chrono::steady_clock::time_point> deadline_;
  base::GRefPtr<GMainContext> context_;
  std::vector<std::pair<std::string, std::string>> attributes_;
  base::GRefPtr<GDBusConnection> connection_;
  std::string service_owner_;  // the unique bus name of the Secret Service
  std::string session_path_;
};

// Connects to the session bus and finds the Secret Service; the item is looked for (and a session opened) by each
// operation. The entry belongs to the thread that opened it and must be dropped on that thread.
std::variant<std::unique_ptr<VaultEntry>, VaultError> open_vault_entry(const VaultIdentity& id,
                                                                       VaultWait wait = VaultWait::Usual);

}  // namespace signin::vault
