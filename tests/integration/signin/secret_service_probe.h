// A second Secret Service client for the tests, standing for the platform's other desktop applications and
// for a look from outside: it lists, creates and locks items over its own D-Bus connection.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace signin_test {

using Attributes = std::map<std::string, std::string>;

struct ItemView {
  std::string path;
  std::string label;
  Attributes attributes;
  std::string secret;
  std::string content_type;
};

class SecretServiceProbe {
 public:
  SecretServiceProbe();  // connects to DBUS_SESSION_BUS_ADDRESS; throws when it cannot
  ~SecretServiceProbe();
  SecretServiceProbe(const SecretServiceProbe&) = delete;
  SecretServiceProbe& operator=(const SecretServiceProbe&) = delete;

  // Items of the default collection whose attributes include these.
  std::vector<ItemView> items_with(const Attributes& attributes);
  void create_item(const Attributes& attributes, const std::string& label, const std::string& secret_bytes);
  void delete_items_with(const Attributes& attributes);
  void lock_default_collection();
  bool default_collection_locked();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The attributes of the shared sign-in entry.
Attributes signin_attributes();

// Runs a shell command; gives its standard output, and its exit status in *status.
std::string run_shell(const std::string& command, int* status = nullptr);

}  // namespace signin_test
