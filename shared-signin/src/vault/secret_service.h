// The vault entry: one item of the freedesktop Secret Service's default collection, spoken to over GDBus.
//
// The item is found by exactly its three attributes, whoever made it; its secret is replaced in place;
// a new item gets those three attributes only. Every call has a bounded time-out. Only unlock_collection
// asks the person (the desktop's unlock prompt), and its wait for the answer is never timed out or
// dismissed; every other operation takes a locked collection as a vault error at once. The record
// operations of the blocking work take turns within the process; a moment's read and an unlock wait for
// no other thread's call.
#pragma once

#include "base/glib_ptr.h"
#include "base/result.h"
#include "record.h"

#include <gio/gio.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace signin::vault {

// The secret of the matching item; none when no item matches.
using SecretText = base::Result<std::optional<std::string>, VaultError>;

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
  base::Result<void, VaultError> set_secret(std::string_view text);
  // Deletes the matching item; none is success.
  base::Result<void, VaultError> delete_item();
  // Has the default collection unlocked: when it is locked, shows the unlock prompt and waits for the
  // person's answer. One prompt of this process at a time; the others wait for it, then look again.
  base::Result<void, VaultError> unlock_collection();

 private:
  friend base::Result<std::unique_ptr<VaultEntry>, VaultError> open_vault_entry(const VaultIdentity& id,
                                                                                 VaultWait wait);

  struct Lookup {
    std::string collection;         // empty: the service has no default collection
    std::optional<std::string> item;
  };

  base::Result<void, VaultError> open();
  base::Result<void, VaultError> open_session();
  base::Result<base::GRefPtr<GVariant>, VaultError> call(const std::string& destination, const char* path, const char* interface,
                                            const char* method, GVariant* parameters, const char* reply_type);
  base::Result<base::GRefPtr<GVariant>, VaultError> call_service(const char* path, const char* interface, const char* method,
                                                    GVariant* parameters, const char* reply_type);
  base::Result<Lookup, VaultError> find_item();
  base::Result<std::string, VaultError> default_collection();
  // A service that does not report the property is taken as unlocked; a locked object fails the next call.
  bool is_locked(const std::string& path, const char* interface);
  base::Result<void, VaultError> refuse_if_locked(const std::string& path, const char* interface);
  base::Result<base::GRefPtr<GVariant>, VaultError> run_prompt(const std::string& prompt_path);
  // The entry's three attributes as a floating a{ss}.
  GVariant* attributes_dict() const;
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
base::Result<std::unique_ptr<VaultEntry>, VaultError> open_vault_entry(const VaultIdentity& id,
                                                                        VaultWait wait = VaultWait::Usual);

}  // namespace signin::vault
