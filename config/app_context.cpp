// Assembles the application context from the program's fixed data.
#include "config/app_context.h"

#include <cstdio>
#include <cstdlib>

namespace config {
namespace {

constexpr std::string_view kProductName = "Vesko-satellites";
constexpr std::string_view kVersion = "1.0.0";
constexpr std::string_view kIdentifier = "io.vesko.desktop.satellites";
constexpr std::string_view kPageApiGlobal = "__VESKO_SHELL__";
constexpr std::string_view kAssetScheme = "vesko-asset";
constexpr std::string_view kAssetHost = "localhost";
constexpr std::string_view kFrontendDist = "../dist-stub";
constexpr std::string_view kBundleIcons[] = {"32x32.png", "128x128.png", "128x128@2x.png", "icon.png",
                                             "icon.ico"};

constexpr std::string_view kAuthors = "Vesko";
constexpr std::string_view kDescription = "Vesko desktop standalone \u2014 satellites";
constexpr std::string_view kPackageName = "vesko_satellites";

AppConfig make_config() {
  AppConfig config;
  config.product_name = std::string(kProductName);
  config.version = std::string(kVersion);
  config.identifier = std::string(kIdentifier);
  config.frontend_dist = std::string(kFrontendDist);
  for (auto icon : kBundleIcons) config.bundle_icons.push_back(std::string(VESKO_ICON_DIR "/").append(icon));
  config.global_page_api = true;
  config.page_api_global = std::string(kPageApiGlobal);
  config.asset_scheme = std::string(kAssetScheme);
  config.asset_host = std::string(kAssetHost);
  return config;
}

SemVer package_version() {
  auto version = parse_semver(kVersion);
  if (!version) {  // fixed text: only a broken build gets here
    std::fprintf(stderr, "application context: bad version text\n");
    std::abort();
  }
  return *version;
}

}  // namespace

AppContext build_app_context(EmbeddedAssets assets, const std::vector<std::string>& app_commands,
                             CoreCommandKey core_command_key) {
  AppConfig config = make_config();
  PackageInfo package_info{config.product_name, package_version(), kAuthors, kDescription, kPackageName};
  PermissionManifests manifests = build_permission_manifests(app_commands);
  AccessGrant grant = build_access_grant(manifests, app_commands, core_command_key);
  return AppContext{std::move(config),   std::move(package_info), default_window_icon(),
                    std::move(assets),   std::move(manifests),    std::move(grant)};
}

}  // namespace config
