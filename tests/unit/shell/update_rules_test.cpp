/*
 * Checks by tables the small rules the update commands rest on: which name is left of a requested
 * one, which kind its ending gives, which command starts that kind, and how progress is rounded
 * and written as JSON. The calls take plain values and compare plain results, so the paths in the
 * tables need not exist. A new rule or limit usually means a new row, not a new test.
 */
#include "commands/update_install.h"
#include "commands/update_name.h"
#include "commands/update_progress.h"

#include <gtest/gtest.h>

#include <string>

namespace shell {
namespace {

TEST(InstallerName, KeepsTheSafeLastComponent) {
  // The limit of 128 bytes applies to the cleaned name. With a dot at each end 130 bytes go in and
  // 128 are left, which passes; "x y " loses only its spaces, so "xy" plus 128 makes 130 and is
  // refused.
  const std::string a124(124, 'a');
  const struct {
    std::string filename;
    std::optional<std::string> expected;  // none: "bad installer name"
  } cases[] = {
      {"../../tmp/App Setup 1.2.exe", "AppSetup1.2.exe"},
      {"C:\\Downloads\\..app.AppImage..", "app.AppImage"},
      {"dir/sub\\x.deb", "x.deb"},
      {"dir\\sub/x.deb", "x.deb"},
      {"\xc3\xbc" "ber_setup-2.msi", "ber_setup-2.msi"},
      {"setup.zip", "setup.zip"},  // a fine name; its kind is refused later
      {"....", std::nullopt},
      {"/", std::nullopt},
      {"", std::nullopt},
      {"x.exe/", std::nullopt},
      {"  \t", std::nullopt},
      {a124 + ".deb", a124 + ".deb"},         // 128 bytes
      {a124 + "a.deb", std::nullopt},         // 129 bytes
      {"." + a124 + ".deb.", a124 + ".deb"},  // dots at the ends do not count
      {"x y " + a124 + ".deb", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filename);
    auto name = sanitize_installer_name(c.filename);
    if (c.expected) {
      ASSERT_TRUE(name.ok()) << name.error();
      EXPECT_EQ(*name, *c.expected);
    } else {
      ASSERT_FALSE(name.ok());
      EXPECT_EQ(name.error(), "bad installer name");
    }
  }
}

TEST(InstallerName, KindByLowerCasedEnding) {
  // Only the last ending decides, so "setup.exe.zip" has no kind, and the dot is needed, so "exe"
  // and "setupexe" have none either.
  const std::pair<std::string, std::optional<InstallerKind>> cases[] = {
      {"AppSetup1.2.exe", InstallerKind::Exe},  {"SETUP.EXE", InstallerKind::Exe},
      {"x.Msi", InstallerKind::Msi},            {"app.AppImage", InstallerKind::AppImage},
      {"app.appimage", InstallerKind::AppImage}, {"pkg_1.0_amd64.DEB", InstallerKind::Deb},
      {"setup.zip", std::nullopt},              {"exe", std::nullopt},
      {"setup.exe.zip", std::nullopt},          {"setupexe", std::nullopt},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(installer_kind(name), kind) << name;
}

TEST(InstallerCommand, ArgumentsByKind) {
  // The .exe and .msi files are run themselves with the same three arguments, the AppImage without
  // any. For a .deb the program is xdg-open and the path moves into the arguments.
  const struct {
    std::string path;
    std::string program;
    std::vector<std::string> args;
  } cases[] = {
      {"/t/run-1/Setup.exe", "/t/run-1/Setup.exe", {"/S", "/UPDATE", "/R"}},
      {"/t/run-1/Setup.MSI", "/t/run-1/Setup.MSI", {"/S", "/UPDATE", "/R"}},
      {"/t/run-1/app.AppImage", "/t/run-1/app.AppImage", {}},
      {"/t/run-1/pkg.deb", "xdg-open", {"/t/run-1/pkg.deb"}},
  };
  for (const auto& c : cases) {
    const auto command = installer_command(c.path);
    EXPECT_EQ(command.program, c.program);
    EXPECT_EQ(command.args, c.args);
    EXPECT_EQ(command.streams, Streams::OutputsToDevNull);
  }
}

TEST(UpdateProgress, PercentRoundsHalvesUpAndCapsAt100) {
  // 1 of 200 is 0.5 and gives 1; 397 of 400 is 99.25 and gives 99; 199 of 200 is 99.5 and shows
  // 100 before the end. A total of 0 gives -1 even when nothing is written. The rows with
  // UINT64_MAX would go wrong if written were multiplied by 100 in 64 bits.
  const struct {
    uint64_t written, total;
    int32_t percent;
  } cases[] = {
      {1, 3, 33},   {2, 3, 67},    {1, 200, 1},  {0, 200, 0},  {5, 10, 50},     {10, 10, 100},
      {11, 10, 100}, {1000, 1, 100}, {0, 0, -1},  {5, 0, -1},   {199, 200, 100}, {397, 400, 99},
      {UINT64_MAX, UINT64_MAX, 100}, {UINT64_MAX, 1, 100},
  };
  for (const auto& c : cases)
    EXPECT_EQ(progress_percent(c.written, c.total), c.percent) << c.written << "/" << c.total;
}

TEST(UpdateProgress, PayloadMembersInOrder) {
  // Comparing the dumped text fixes the names and the order of the members as well as the values.
  // The count of written bytes goes out as "received".
  EXPECT_EQ(progress_payload(5, 10, 50).dump(), R"({"received":5,"total":10,"percent":50})");
  EXPECT_EQ(progress_payload(7, 0, -1).dump(), R"({"received":7,"total":0,"percent":-1})");
  // The largest count must come out with all its digits, neither rounded as a double nor turned
  // negative.
  EXPECT_EQ(progress_payload(UINT64_MAX, UINT64_MAX, 100).dump(),
            R"({"received":18446744073709551615,"total":18446744073709551615,"percent":100})");
}

}  // namespace
}  // namespace shell
