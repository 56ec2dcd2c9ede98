// The application context compiled into the program: configuration, package information,
// icon, embedded assets, permission manifests and the access grant.
#pragma once

#include "access_grant.h"
#include "permission_manifests.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace config {

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string frontend_dist;
  std::vector<std::string> bundle_icons;
  bool global_page_api = true;
};

struct SemVer {
  uint64_t major = 0, minor = 0, patch = 0;
  std::string pre, build;
  bool operator==(const SemVer&) const = default;
};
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
  const uint8_t* rgba = nullptr;  // width*height*4 bytes, static
};

// Embedded front-end files, stored brotli-compressed.
class EmbeddedAssets {
 public:
  struct Entry {
    const uint8_t* data;
    size_t size;
  };
  explicit EmbeddedAssets(std::map<std::string, Entry, std::less<>> table) : table_(std::move(table)) {}
  std::optional<std::string> get(std::string_view path) const;  // decompressed
  std::vector<std::string> list() const;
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

AppContext build_app_context(EmbeddedAssets assets);

}  // namespace config
