// The application context compiled into the program: configuration, package information,
// icon, embedded assets, permission manifests and the access grant.
#pragma once

#include "access_grant.h"
#include "permission_manifests.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace config {

// A window the framework would create by itself at start. The program configures none: every
// window is created by the shell's own code.
struct WindowConfig {
  std::string label;
  std::string url;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string frontend_dist;  // relative to the directory that holds the configuration
  std::vector<std::string> bundle_icons;  // absolute paths, used only when packaging
  std::vector<WindowConfig> windows;
  bool global_page_api = true;
  std::string page_api_global;  // the page API object's name on window
  std::string asset_scheme, asset_host;  // the URI scheme serving the embedded assets, and its one host
  std::optional<std::string> content_security_policy;
  std::map<std::string, std::string> plugins;  // plugin name -> its configuration text
};

struct SemVer {
  uint64_t major = 0, minor = 0, patch = 0;
  std::string pre, build;
  bool operator==(const SemVer&) const = default;
};
// "MAJOR.MINOR.PATCH" with an optional "-pre.release" and "+build.meta" part; nothing when the
// text is not such a version.
std::optional<SemVer> parse_semver(std::string_view text);

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};

struct Icon {
  uint32_t width = 0, height = 0;
  const uint8_t* rgba = nullptr;  // width*height*4 bytes of straight RGBA, static
  size_t size() const { return size_t{width} * height * 4; }
};

// The 32x32 default window icon (static pixels).
Icon default_window_icon();

// Embedded front-end files, stored brotli-compressed.
class EmbeddedAssets {
 public:
  struct Entry {
    const uint8_t* data;
    size_t size;
  };
  explicit EmbeddedAssets(std::map<std::string, Entry, std::less<>> table) : table_(std::move(table)) {}
  // The decompressed bytes of the asset stored under exactly this path; nothing for any other
  // path (or for stored data that does not decompress).
  std::optional<std::string> get(std::string_view path) const;
  std::vector<std::string> list() const;
  // Content security policy hashes: none for every page.
  std::vector<std::string> global_csp_hashes() const { return {}; }
  std::map<std::string, std::vector<std::string>> page_csp_hashes() const { return {}; }

 private:
  std::map<std::string, Entry, std::less<>> table_;
};

// The compiled asset table (the one placeholder page).
EmbeddedAssets compiled_assets();

struct AppContext {
  AppConfig config;
  PackageInfo package_info;
  Icon default_window_icon;
  EmbeddedAssets assets;
  PermissionManifests manifests;
  AccessGrant grant;
};

// Pure data construction: no file, network or window work. `app_commands`: every command name the
// application's manifest permits (the program supplies its own); `core_command_key`: the framework's
// key format for its core groups' commands.
AppContext build_app_context(EmbeddedAssets assets, const std::vector<std::string>& app_commands,
                             CoreCommandKey core_command_key);

}  // namespace config
