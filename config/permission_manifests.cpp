// Builds the application's manifest and the framework's core manifests.
#include "config/permission_manifests.h"

namespace config {
namespace {

constexpr std::string_view kDefaultSetId = "default";

// The order in which the "core" default set joins the groups' default sets.
constexpr std::string_view kCoreDefaultOrder[] = {"path",  "event",     "window", "webview", "app",
                                                  "image", "resources", "menu",   "tray"};

void add_command_permissions(PermissionManifest& manifest, const std::string& command) {
  Permission allow;
  allow.identifier = permission_id("allow-", command);
  allow.allow_commands = {command};
  Permission deny;
  deny.identifier = permission_id("deny-", command);
  deny.deny_commands = {command};
  manifest.permissions.emplace(allow.identifier, std::move(allow));
  manifest.permissions.emplace(deny.identifier, std::move(deny));
}

PermissionManifest app_manifest(const std::vector<std::string>& app_commands) {
  PermissionManifest manifest;
  for (const auto& command : app_commands) add_command_permissions(manifest, command);
  return manifest;
}

PermissionManifest core_group_manifest(const CoreGroup& group) {
  PermissionManifest manifest;
  for (const auto& command : group.commands) add_command_permissions(manifest, command);
  PermissionSet defaults{std::string(kDefaultSetId), "", {}};
  for (const auto& command : group.defaults) defaults.permissions.push_back(permission_id("allow-", command));
  manifest.default_set = std::move(defaults);
  return manifest;
}

PermissionManifest core_manifest() {
  PermissionManifest manifest;
  PermissionSet defaults{std::string(kDefaultSetId), "", {}};
  for (auto group : kCoreDefaultOrder) {
    defaults.permissions.push_back("core:" + std::string(group) + ":" + std::string(kDefaultSetId));
  }
  manifest.default_set = std::move(defaults);
  return manifest;
}

}  // namespace

std::string permission_id(std::string_view prefix, std::string_view command) {
  std::string id(prefix);
  for (char c : command) id.push_back(c == '_' ? '-' : c);
  return id;
}

PermissionManifests build_permission_manifests(const std::vector<std::string>& app_commands) {
  PermissionManifests manifests;
  manifests.emplace(std::string(kAppManifestKey), app_manifest(app_commands));
  manifests.emplace("core", core_manifest());
  for (const auto& group : core_groups()) manifests.emplace("core:" + group.name, core_group_manifest(group));
  return manifests;
}

}  // namespace config
