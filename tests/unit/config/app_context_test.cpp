/*
 * Pins the application's built-in context: configuration, package identity, window icon,
 * manifests, grant and assets. These tests read one context that is built once, so they must leave
 * it unchanged. The version parser is tested apart from it, with tables of accepted and refused
 * texts.
 */
#include "app_description.h"
#include "config/app_context.h"
#include "dispatcher.h"

#include <gtest/gtest.h>

#include <filesystem>

using config::SemVer;

namespace {

// Built on first use; later calls return the same object.
const config::AppContext& context() {
  static const config::AppContext c = shell::build_shell_context();
  return c;
}

}  // namespace

TEST(AppConfig, NamesTheApplicationAndItsPlaceholderFrontEnd) {
  const auto& c = context().config;
  EXPECT_EQ(c.product_name, "Vesko-satellites");
  EXPECT_EQ(c.product_name.size(), 16u);
  EXPECT_EQ(c.version, "1.0.0");
  EXPECT_EQ(c.identifier, "io.vesko.desktop.satellites");
  EXPECT_EQ(c.identifier.size(), 27u);
  EXPECT_EQ(c.frontend_dist, "../dist-stub");
  EXPECT_TRUE(c.windows.empty());
  EXPECT_TRUE(c.global_page_api);
  EXPECT_FALSE(c.content_security_policy.has_value());
  EXPECT_TRUE(c.plugins.empty());
}

TEST(AppConfig, BundleIconsAreAbsolutePathsToExistingFilesInOrder) {
  const auto& icons = context().config.bundle_icons;
  const char* const names[] = {"32x32.png", "128x128.png", "128x128@2x.png", "icon.png", "icon.ico"};
  ASSERT_EQ(icons.size(), std::size(names));
  std::filesystem::path directory;
  // The size assertion above keeps names[i] in range. The first icon sets the directory, and each
  // later one must lie in the same place.
  for (size_t i = 0; i < icons.size(); ++i) {
    std::filesystem::path path(icons[i]);
    EXPECT_TRUE(path.is_absolute()) << icons[i];
    EXPECT_EQ(path.filename(), names[i]);
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << icons[i];
    if (i == 0) directory = path.parent_path();
    EXPECT_EQ(path.parent_path(), directory);
  }
}

TEST(PackageInfo, IsExactlyThePackagesIdentity) {
  const auto& p = context().package_info;
  EXPECT_EQ(p.name, "Vesko-satellites");
  EXPECT_EQ(p.version, (SemVer{1, 0, 0, "", ""}));
  EXPECT_TRUE(p.version.pre.empty());
  EXPECT_TRUE(p.version.build.empty());
  EXPECT_EQ(p.authors, "Vesko");
  EXPECT_EQ(p.package_name, "vesko_satellites");
  EXPECT_EQ(p.package_name.size(), 16u);
  EXPECT_EQ(p.description, "Vesko desktop standalone \xE2\x80\x94 satellites");
  // Counts bytes, not characters: the dash takes three bytes in UTF-8, so 37 characters make 39
  // bytes.
  EXPECT_EQ(p.description.size(), 39u);
  size_t non_ascii_characters = 0;
  for (unsigned char c : p.description) {
    // Of the dash's bytes E2 80 94, only E2 is counted; 80 and 94 have the top bits 10 that mark
    // continuation bytes.
    if (c >= 0x80 && (c & 0xC0) != 0x80) ++non_ascii_characters;  // lead bytes only
  }
  EXPECT_EQ(non_ascii_characters, 1u);
  EXPECT_NE(p.description.find(" \xE2\x80\x94 "), std::string_view::npos);  // spaced em dash
}

TEST(SemVerParse, AcceptsVersionsWithOptionalPreReleaseAndBuild) {
  struct Case {
    const char* text;
    SemVer version;
  };
  // The first hyphen starts the pre-release and later ones belong to it, so "1.2.3-rc-1" gives
  // "rc-1". After a plus, hyphens are plain text, and leading zeros are allowed, as in "001". The
  // last row is the largest 64-bit unsigned number.
  const Case cases[] = {
      {"1.0.0", {1, 0, 0, "", ""}},
      {"0.0.0", {0, 0, 0, "", ""}},
      {"10.20.30", {10, 20, 30, "", ""}},
      {"1.2.3-alpha", {1, 2, 3, "alpha", ""}},
      {"1.2.3-alpha.1", {1, 2, 3, "alpha.1", ""}},
      {"1.2.3-0", {1, 2, 3, "0", ""}},
      {"1.2.3-rc-1", {1, 2, 3, "rc-1", ""}},
      {"1.2.3+build.5", {1, 2, 3, "", "build.5"}},
      {"1.2.3+001", {1, 2, 3, "", "001"}},
      {"1.2.3-rc.1+exp.sha.5114f85", {1, 2, 3, "rc.1", "exp.sha.5114f85"}},
      {"1.2.3-a+b-c", {1, 2, 3, "a", "b-c"}},
      {"18446744073709551615.0.0", {18446744073709551615ull, 0, 0, "", ""}},
  };
  for (const auto& c : cases) {
    auto v = config::parse_semver(c.text);
    ASSERT_TRUE(v.has_value()) << c.text;
    EXPECT_EQ(*v, c.version) << c.text;
  }
  // The pre-release takes part in equality. Two failed parses would compare equal, so this also
  // needs at least one of them to succeed.
  EXPECT_NE(config::parse_semver("1.0.0-pre"), config::parse_semver("1.0.0"));
}

TEST(SemVerParse, RefusesEverythingElse) {
  // Numbers and numeric pre-release parts may not have leading zeros, and identifiers may not be
  // empty. 18446744073709551616 is one above the 64-bit limit and must be refused rather than wrap
  // to 0.
  const char* const invalid[] = {"",         "1",           "1.0",        "1.0.0.0",   "01.0.0",
                                 "1.00.0",   "1.0.01",      "1.0.0-",     "1.0.0+",    "1.0.0-01",
                                 "1.0.0-a..b", "1.0.0+a..b", "1.0.0-a.",  "v1.0.0",    " 1.0.0",
                                 "1.0.0 ",   "1..0",        "1.0.",       ".1.0",      "1.-1.0",
                                 "1.0.0-a_b", "1.0.0-\xC3\xA9", "18446744073709551616.0.0", "1.0.0+b+c",
                                 "a.b.c"};
  for (const char* text : invalid) EXPECT_FALSE(config::parse_semver(text).has_value()) << "'" << text << "'";
}

TEST(DefaultWindowIcon, Is32By32StraightRgba) {
  const auto& icon = context().default_window_icon;
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  // 32 * 32 pixels of four bytes each.
  EXPECT_EQ(icon.size(), 4096u);
  ASSERT_NE(icon.rgba, nullptr);
  // Borrowed static pixels: the same storage every time.
  EXPECT_EQ(icon.rgba, config::default_window_icon().rgba);
  // Transparent corners, an opaque middle.
  EXPECT_EQ(icon.rgba[3], 0);
  // Row 16, column 16 is pixel 528; times 4 plus 3 gives byte 2115, its alpha.
  EXPECT_EQ(icon.rgba[(16 * 32 + 16) * 4 + 3], 255);
}

TEST(AppContext, CarriesTheManifestsAndTheGrant) {
  EXPECT_EQ(context().manifests.size(), 11u);
  EXPECT_EQ(context().grant.allowed.size(), 112u);
  EXPECT_EQ(context().assets.list(), std::vector<std::string>{"/index.html"});
}
