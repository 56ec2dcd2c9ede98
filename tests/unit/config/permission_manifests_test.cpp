#include "config/permission_manifests.h"
#include "dispatcher.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

using config::PermissionManifests;

namespace {

const PermissionManifests& manifests() {
  static const PermissionManifests m = config::build_permission_manifests(shell::permitted_command_names());
  return m;
}

const config::CoreGroup& group_named(std::string_view name) {
  for (const auto& g : config::core_groups()) {
    if (g.name == name) return g;
  }
  throw std::runtime_error("no core group " + std::string(name));
}

}  // namespace

TEST(PermissionManifests, HoldExactlyTheElevenKeysInByteOrder) {
  std::vector<std::string> keys;
  for (const auto& [key, manifest] : manifests()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"__app-acl__", "core", "core:app", "core:event", "core:image",
                                            "core:menu", "core:path", "core:resources", "core:tray",
                                            "core:webview", "core:window"}));
}

TEST(PermissionManifests, CoreGroupSizesAndDefaultSetSizes) {
  struct Row {
    const char* key;
    size_t commands, defaults;
  };
  const Row rows[] = {{"core:app", 15, 8},     {"core:event", 4, 4},        {"core:image", 5, 5},
                      {"core:menu", 22, 22},   {"core:path", 8, 8},         {"core:resources", 1, 1},
                      {"core:tray", 12, 12},   {"core:webview", 18, 4},     {"core:window", 78, 28}};
  size_t commands = 0, permissions = 0, defaults = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    const auto& manifest = manifests().at(row.key);
    EXPECT_EQ(manifest.permissions.size(), 2 * row.commands);
    ASSERT_TRUE(manifest.default_set.has_value());
    EXPECT_EQ(manifest.default_set->identifier, "default");
    EXPECT_EQ(manifest.default_set->description, "");
    EXPECT_EQ(manifest.default_set->permissions.size(), row.defaults);
    EXPECT_TRUE(manifest.permission_sets.empty());
    EXPECT_FALSE(manifest.global_scope_schema.has_value());
    const auto& group = group_named(std::string_view(row.key).substr(5));
    EXPECT_EQ(group.commands.size(), row.commands);
    EXPECT_EQ(group.defaults.size(), row.defaults);
    commands += row.commands;
    permissions += manifest.permissions.size();
    defaults += manifest.default_set->permissions.size();
  }
  EXPECT_EQ(commands, 163u);
  EXPECT_EQ(permissions, 326u);
  EXPECT_EQ(defaults, 92u);
  EXPECT_EQ(config::core_groups().size(), 9u);
}

TEST(PermissionManifests, EventGroupHasExactlyTheFourEventCommands) {
  EXPECT_EQ(group_named("event").commands, (std::vector<std::string>{"listen", "unlisten", "emit", "emit_to"}));
}

TEST(PermissionManifests, CoreCommandNamesAreUniqueSnakeCaseAndDefaultsAreMembers) {
  for (const auto& group : config::core_groups()) {
    SCOPED_TRACE(group.name);
    std::set<std::string> seen;
    for (const auto& command : group.commands) {
      EXPECT_TRUE(seen.insert(command).second) << "duplicate " << command;
      EXPECT_FALSE(command.empty());
      for (char c : command) EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '_') << command;
      EXPECT_NE(command.front(), '_');
      EXPECT_NE(command.back(), '_');
    }
    std::set<std::string> defaults(group.defaults.begin(), group.defaults.end());
    EXPECT_EQ(defaults.size(), group.defaults.size());
    for (const auto& d : group.defaults) EXPECT_TRUE(seen.contains(d)) << d;
  }
}

TEST(PermissionManifests, CoreDefaultSetJoinsTheNineGroupDefaultsInOrder) {
  const auto& core = manifests().at("core");
  EXPECT_TRUE(core.permissions.empty());
  EXPECT_TRUE(core.permission_sets.empty());
  ASSERT_TRUE(core.default_set.has_value());
  EXPECT_EQ(core.default_set->identifier, "default");
  EXPECT_EQ(core.default_set->description, "");
  EXPECT_EQ(core.default_set->permissions,
            (std::vector<std::string>{"core:path:default", "core:event:default", "core:window:default",
                                      "core:webview:default", "core:app:default", "core:image:default",
                                      "core:resources:default", "core:menu:default", "core:tray:default"}));
}

TEST(PermissionManifests, GroupDefaultSetsListOwnAllowPermissionsOfTheDefaultMembers) {
  for (const auto& group : config::core_groups()) {
    SCOPED_TRACE(group.name);
    const auto& manifest = manifests().at("core:" + group.name);
    std::vector<std::string> expected;
    for (const auto& d : group.defaults) expected.push_back(config::permission_id("allow-", d));
    EXPECT_EQ(manifest.default_set->permissions, expected);
    for (const auto& id : manifest.default_set->permissions) {
      ASSERT_TRUE(manifest.permissions.contains(id)) << id;
      EXPECT_EQ(manifest.permissions.at(id).allow_commands.size(), 1u);
    }
  }
}

TEST(PermissionManifests, AppManifestHasAnAllowAndADenyForEachOfTheTwentyCommands) {
  const std::vector<std::string> names = shell::permitted_command_names();
  ASSERT_EQ(names.size(), 20u);
  EXPECT_EQ(names.front(), "vesko_window_ctl");
  EXPECT_EQ(names.back(), "rilo_set_options");
  const auto& app = manifests().at("__app-acl__");
  EXPECT_FALSE(app.default_set.has_value());
  EXPECT_TRUE(app.permission_sets.empty());
  EXPECT_EQ(app.permissions.size(), 40u);
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    const auto& allow = app.permissions.at(config::permission_id("allow-", name));
    EXPECT_EQ(allow.allow_commands, std::vector<std::string>{name});
    EXPECT_TRUE(allow.deny_commands.empty());
    const auto& deny = app.permissions.at(config::permission_id("deny-", name));
    EXPECT_EQ(deny.deny_commands, std::vector<std::string>{name});
    EXPECT_TRUE(deny.allow_commands.empty());
  }
  // The browser product's commands have permissions although no handler serves them.
  EXPECT_TRUE(app.permissions.contains("allow-rilo-devtools"));
  EXPECT_TRUE(app.permissions.contains("deny-rilo-private-window"));
  EXPECT_TRUE(app.permissions.contains("allow-rilo-set-options"));
}

TEST(PermissionIdentifier, TurnsEveryUnderscoreIntoAHyphen) {
  struct Case {
    const char* prefix;
    const char* command;
    const char* id;
  };
  const Case cases[] = {
      {"allow-", "vesko_signin_forget_here", "allow-vesko-signin-forget-here"},
      {"deny-", "vesko_window_ctl", "deny-vesko-window-ctl"},
      {"allow-", "tts_stop", "allow-tts-stop"},
      {"allow-", "listen", "allow-listen"},
      {"deny-", "a__b_", "deny-a--b-"},
      {"allow-", "Mixed.Case_1", "allow-Mixed.Case-1"},
  };
  for (const auto& c : cases) EXPECT_EQ(config::permission_id(c.prefix, c.command), c.id);
}

// Every one of the 366 permissions: stored under its identifier, allows or denies exactly one
// command, never both, with the identifier formed from that command, and carries nothing else.
TEST(PermissionManifests, EveryPermissionAllowsOrDeniesExactlyOneCommand) {
  size_t total = 0;
  for (const auto& [key, manifest] : manifests()) {
    for (const auto& [id, permission] : manifest.permissions) {
      SCOPED_TRACE(key + " " + id);
      ++total;
      EXPECT_EQ(permission.identifier, id);
      EXPECT_EQ(permission.allow_commands.size() + permission.deny_commands.size(), 1u);
      if (permission.allow_commands.size() == 1) {
        EXPECT_EQ(id, config::permission_id("allow-", permission.allow_commands[0]));
      } else if (permission.deny_commands.size() == 1) {
        EXPECT_EQ(id, config::permission_id("deny-", permission.deny_commands[0]));
      }
      EXPECT_FALSE(permission.description.has_value());
      EXPECT_FALSE(permission.allow_scope.has_value());
      EXPECT_FALSE(permission.deny_scope.has_value());
      EXPECT_FALSE(permission.platforms.has_value());
      EXPECT_FALSE(permission.version.has_value());
    }
  }
  EXPECT_EQ(total, 366u);
}
