// The program's access grant, resolved into commands, and the admission check over it.
#include "config/access_grant.h"

#include "build_settings.h"

#include <cstdio>
#include <cstdlib>
#include <set>

namespace config {
namespace {

// The one grant record of the program: what it names, before resolution.
constexpr std::string_view kCoreDefaultSet = "core:default";
constexpr std::string_view kWindowGlobs[] = {"main", "vesko-battle-*", "private-*"};

std::vector<std::string> remote_pattern_texts() {
  return {settings::kPlatformOrigin, settings::kSiblingServiceOrigin,
          std::string("https://*.") + settings::kPlatformDomain};
}

// The grant is built from fixed data; a fault in it is a build fault, so start-up stops.
[[noreturn]] void broken_grant(std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "access grant: %.*s: %.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(detail.size()), detail.data());
  std::abort();
}

struct ResolvedCommands {
  std::set<std::string> allowed, denied;
};

class Resolver {
 public:
  Resolver(const PermissionManifests& manifests, CoreCommandKey core_command_key)
      : manifests_(manifests), core_command_key_(core_command_key) {}

  // A reference is "<manifest>:<identifier>" ("core:path:default", "core:default"), or a bare
  // identifier inside `within` ("allow-join" inside "core:path").
  void resolve(std::string_view reference, std::string_view within, ResolvedCommands& out, int depth = 0) {
    if (depth > 8) broken_grant("permission sets nest too deep", reference);
    std::string manifest_key(within);
    std::string_view id = reference;
    if (size_t colon = reference.rfind(':'); colon != std::string_view::npos) {
      manifest_key = std::string(reference.substr(0, colon));
      id = reference.substr(colon + 1);
    }
    auto manifest = manifests_.find(manifest_key);
    if (manifest == manifests_.end()) broken_grant("no manifest for", reference);

    const PermissionSet* set = nullptr;
    if (id == "default" && manifest->second.default_set) {
      set = &*manifest->second.default_set;
    } else if (auto s = manifest->second.permission_sets.find(std::string(id)); s != manifest->second.permission_sets.end()) {
      set = &s->second;
    }
    if (set) {
      for (const auto& member : set->permissions) resolve(member, manifest_key, out, depth + 1);
      return;
    }
    auto permission = manifest->second.permissions.find(std::string(id));
    if (permission == manifest->second.permissions.end()) broken_grant("unknown permission", reference);
    for (const auto& command : permission->second.allow_commands) out.allowed.insert(key_for(manifest_key, command));
    for (const auto& command : permission->second.deny_commands) out.denied.insert(key_for(manifest_key, command));
  }

 private:
  std::string key_for(std::string_view manifest_key, std::string_view command) const {
    if (manifest_key == kAppManifestKey) return std::string(command);
    constexpr std::string_view core_prefix = "core:";
    if (!manifest_key.starts_with(core_prefix)) broken_grant("command outside a command group", command);
    return core_command_key_(manifest_key.substr(core_prefix.size()), command);
  }

  const PermissionManifests& manifests_;
  CoreCommandKey core_command_key_;
};

std::vector<Glob> window_globs() {
  std::vector<Glob> globs;
  for (auto text : kWindowGlobs) globs.emplace_back(std::string(text));
  return globs;
}

using RemotePatterns = std::vector<std::shared_ptr<const OriginPattern>>;

// Compiled once and shared by the grants of every command.
RemotePatterns compile_remote_patterns() {
  RemotePatterns patterns;
  for (const auto& text : remote_pattern_texts()) {
    auto pattern = OriginPattern::compile(text);
    if (!pattern) broken_grant("bad origin pattern", text);
    patterns.push_back(std::move(pattern));
  }
  return patterns;
}

// Local pages first, then the remote patterns in their stated order.
std::vector<CommandGrant> grants_for_one_key(const RemotePatterns& patterns) {
  std::vector<CommandGrant> grants;
  grants.reserve(1 + patterns.size());
  grants.push_back(CommandGrant{true, nullptr, window_globs(), {}});
  for (const auto& pattern : patterns) grants.push_back(CommandGrant{false, pattern, window_globs(), {}});
  return grants;
}

bool context_matches(const CommandGrant& grant, const CallerOrigin& origin) {
  if (grant.local) return origin.local;
  return grant.origin && grant.origin->matches(origin);
}

bool any_glob_matches(const std::vector<Glob>& globs, std::string_view label) {
  for (const auto& glob : globs) {
    if (glob.matches(label)) return true;
  }
  return false;
}

std::map<std::string, std::vector<CommandGrant>, std::less<>> entries(const std::set<std::string>& keys,
                                                                      const RemotePatterns& patterns) {
  std::map<std::string, std::vector<CommandGrant>, std::less<>> table;
  for (const auto& key : keys) table.emplace(key, grants_for_one_key(patterns));
  return table;
}

}  // namespace

AccessGrant build_access_grant(const PermissionManifests& manifests, const std::vector<std::string>& app_commands,
                               CoreCommandKey core_command_key) {
  Resolver resolver(manifests, core_command_key);
  ResolvedCommands commands;
  resolver.resolve(kCoreDefaultSet, "", commands);
  for (const auto& command : app_commands) {
    resolver.resolve(permission_id("allow-", command), kAppManifestKey, commands);
  }
  const RemotePatterns patterns = compile_remote_patterns();
  AccessGrant grant;
  grant.allowed = entries(commands.allowed, patterns);
  grant.denied = entries(commands.denied, patterns);
  grant.checks_app_commands = true;
  return grant;
}

std::vector<const CommandGrant*> AccessGrant::matching(std::string_view key, std::string_view window_label,
                                                       std::string_view webview_label,
                                                       const CallerOrigin& origin) const {
  std::vector<const CommandGrant*> kept;
  if (denied.contains(key)) return kept;
  auto entry = allowed.find(key);
  if (entry == allowed.end()) return kept;
  for (const auto& grant : entry->second) {
    if (!context_matches(grant, origin)) continue;
    if (any_glob_matches(grant.webview_globs, webview_label) || any_glob_matches(grant.window_globs, window_label)) {
      kept.push_back(&grant);
    }
  }
  return kept;
}

bool AccessGrant::admits(std::string_view key, std::string_view window_label, std::string_view webview_label,
                         const CallerOrigin& origin) const {
  return !matching(key, window_label, webview_label, origin).empty();
}

}  // namespace config
