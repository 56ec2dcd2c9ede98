// Permission manifests: the application's and the framework's core command groups.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace config {

struct Permission {
  std::string identifier;
  std::optional<std::string> description;            // absent in every permission we define
  std::vector<std::string> allow_commands;
  std::vector<std::string> deny_commands;
  std::optional<std::vector<std::string>> allow_scope;  // absent: no permission carries a scope
  std::optional<std::vector<std::string>> deny_scope;
  std::optional<std::vector<std::string>> platforms;    // absent: holds on every platform
  std::optional<uint32_t> version;
};

struct PermissionSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> permissions;  // references, in order
};

struct PermissionManifest {
  std::optional<PermissionSet> default_set;
  std::map<std::string, Permission> permissions;
  std::map<std::string, PermissionSet> permission_sets;
  std::optional<std::string> global_scope_schema;
};

using PermissionManifests = std::map<std::string, PermissionManifest>;

// Key of the application's own manifest.
inline constexpr std::string_view kAppManifestKey = "__app-acl__";

// "allow-" / "deny-" + the command name with every '_' turned into '-'.
std::string permission_id(std::string_view prefix, std::string_view command);

// Core groups: group name -> (its commands, the default-set members).
struct CoreGroup {
  std::string name;                    // "app", "event", ...
  std::vector<std::string> commands;
  std::vector<std::string> defaults;   // commands whose allow permission is in the default set
};
// The nine groups in manifest key order ("app" ... "window").
const std::vector<CoreGroup>& core_groups();

// The application's manifest permits each of `app_commands` (the application's own command names);
// the core manifests are fixed.
PermissionManifests build_permission_manifests(const std::vector<std::string>& app_commands);

}  // namespace config
