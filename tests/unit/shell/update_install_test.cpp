/*
 * Runs install_update on real files and checks what was started, from which path, and what is left
 * on disk. The install first compares the slot's count with the file and the announced total, then
 * checks the signature against the key file, and only then starts a copy of the signed bytes from
 * a "run-" directory; a .deb copy is handed to xdg-open instead. Each started script appends a
 * line to a log in the scratch directory, which the tests poll. The failure tests compare the
 * exact error and look for leftover copies, permissions or a log that should not exist.
 */
#include "commands/update_install.h"
#include "commands/update_steps.h"

#include "update_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>
#include <string>

namespace shell {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// A download streamed in through the real begin and chunk steps, then installed; the installer and
// xdg-open are stand-ins that record their runs.
class UpdateInstallTest : public testing::Test {
 protected:
  // The directory has to come first, as the link and the script are placed in it. The key file
  // gets only the public half of the publisher's key.
  void SetUp() override {
    fs::create_directory(bin);
    fs::create_symlink("/usr/bin/readlink", bin / "readlink");
    write_executable(bin / "xdg-open", recording_script(xdg_log));
    write_public_pem(publisher, key_file);
  }

  // Streams `bytes` as a download named `name` in chunks of 1000 bytes.
  void download(const std::string& name, const std::string& bytes, std::optional<uint64_t> total) {
    // A failed ASSERT leaves only this helper; the calling test goes on and fails at its own
    // checks.
    ASSERT_TRUE(begin_update(slot, name, total).ok());
    // Each chunk is encoded on its own, so 2500 bytes go as 1000, 1000 and 500. As 1000 is not a
    // multiple of 3, padding also turns up in the middle of a download.
    for (size_t i = 0; i < bytes.size(); i += 1000)
      ASSERT_TRUE(append_update_chunk(slot, base64(bytes.substr(i, 1000))).ok());
  }

  fs::path download_path(const std::string& name) const { return scratch.path() / "vesko-update" / name; }

  // What the update directory holds: the download's name, and "run-" for each installer copy.
  std::multiset<std::string> update_dir_entries() const {
    // A multiset keeps duplicates, so two copies left behind show up as two "run-" entries; a set
    // would merge them into one.
    std::multiset<std::string> names;
    for (const auto& entry : fs::directory_iterator(scratch.path() / "vesko-update")) {
      const std::string name = entry.path().filename();
      names.insert(name.starts_with("run-") ? "run-" : name);
    }
    return names;
  }

  // Later members are built from earlier ones: the paths from scratch, PATH from bin, and the
  // installer script from installer_log. Moving one above its source would read an object not yet
  // built.
  ScratchDir scratch;
  ScopedEnv tmpdir{"TMPDIR", scratch.path().native()};
  fs::path bin = scratch.path() / "bin";
  ScopedEnv path{"PATH", bin.native() + ":/usr/bin:/bin"};
  fs::path installer_log = scratch.path() / "installer.log";
  fs::path xdg_log = scratch.path() / "xdg-open.log";
  fs::path key_file = scratch.path() / "publisher.pem";
  KeyPtr publisher = make_key();
  UpdateSlot slot;
  const std::string installer = recording_script(installer_log);
};

TEST_F(UpdateInstallTest, AnAppImageRunsItsCheckedCopy) {
  download("App.AppImage", signed_installer(publisher, installer), std::nullopt);
  auto started = install_update(slot, key_file.native());
  ASSERT_TRUE(started.ok()) << started.error();
  EXPECT_EQ(started->download, download_path("App.AppImage"));
  EXPECT_NE(started->started, started->download);
  // The copy ends where the signed bytes end: the signature and the magic are not part of it.
  EXPECT_EQ(read_file(started->started), installer);
  struct stat info {};
  ASSERT_EQ(::stat(started->started.c_str(), &info), 0);
  // The checked copy is handed over as 0600, so the execute bits are added by the install, and to
  // the copy only.
  EXPECT_EQ(info.st_mode & 07777, 0755u);

  // The installer is a process of its own and may write its line after install_update has
  // returned, so the log is polled.
  auto runs = wait_for_runs(installer_log, 1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_TRUE(runs[0].args.empty());
  // Standard input is inherited, so it must point where the test's own descriptor 0 points; only
  // the two outputs go to /dev/null.
  EXPECT_EQ(runs[0].stdin_target, fd_target(0));
  EXPECT_EQ(runs[0].stdout_target, "/dev/null");
  EXPECT_EQ(runs[0].stderr_target, "/dev/null");
  // The slot keeps its download, so a second install starts the installer again, from a copy of its
  // own; the copy started before goes.
  ASSERT_TRUE(slot.download.has_value());
  auto again = install_update(slot, key_file.native());
  ASSERT_TRUE(again.ok()) << again.error();
  // The log is appended to, so two lines mean the first run and this one.
  EXPECT_EQ(wait_for_runs(installer_log, 2).size(), 2u);
  EXPECT_FALSE(fs::exists(started->started.parent_path()));
  EXPECT_TRUE(fs::exists(again->started));
  EXPECT_EQ(update_dir_entries(), (std::multiset<std::string>{"App.AppImage", "run-"}));
  // The next download starts with the directory holding nothing else.
  ASSERT_TRUE(begin_update(slot, "Next.AppImage", std::nullopt).ok());
  EXPECT_EQ(update_dir_entries(), std::multiset<std::string>{"Next.AppImage"});
}

TEST_F(UpdateInstallTest, ADebGoesToXdgOpen) {
  const std::string package = "!<arch>\ndebian-binary   0           0     0     100644  4         `\n2.0\n";
  const std::string published = signed_installer(publisher, package);
  // The announced total counts the whole published file, which is the package plus the 64
  // signature bytes and the 8 of the magic.
  download("pkg_1.0_amd64.deb", published, published.size());
  auto started = install_update(slot, key_file.native());
  ASSERT_TRUE(started.ok()) << started.error();
  auto runs = wait_for_runs(xdg_log, 1);
  ASSERT_EQ(runs.size(), 1u);
  // xdg-open gets the path of the checked copy, not that of the download.
  EXPECT_EQ(runs[0].args, std::vector<std::string>{started->started.native()});
  EXPECT_EQ(runs[0].stdout_target, "/dev/null");
  EXPECT_EQ(runs[0].stderr_target, "/dev/null");
  EXPECT_EQ(read_file(started->started), package);
}

TEST_F(UpdateInstallTest, AnInstallerThatCannotStart) {
  // The copy of a .exe is not made executable, so on this system it cannot be run.
  download("Setup.exe", signed_installer(publisher, installer), std::nullopt);
  // A failed start leaves the slot's download in place, so the next attempt gets just as far.
  // Repeating it shows that no copies pile up.
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto started = install_update(slot, key_file.native());
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error(), "Failed to start installer: Permission denied");
    // A copy that did not start is removed at once.
    EXPECT_EQ(update_dir_entries(), std::multiset<std::string>{"Setup.exe"});
  }
}

TEST_F(UpdateInstallTest, SizeChecksComeFirst) {
  const std::string published = signed_installer(publisher, installer);
  struct Case {
    const char* what;
    std::optional<uint64_t> total;
    // Applied between the download and the install, to make the slot, the file and the total
    // disagree.
    std::function<void(UpdateSlot&)> change;
    std::string error;
  };
  // In the first case the file and the count are both zero and agree, so zero itself is refused.
  // In the last two they agree as well and only the total is off, by one byte either way, which
  // gives the other error.
  const Case cases[] = {
      {"nothing written", std::nullopt, [](UpdateSlot& s) { fs::resize_file(s.download->path, 0), s.download->written = 0; },
       "incomplete download"},
      {"file shorter than written", std::nullopt, [](UpdateSlot& s) { fs::resize_file(s.download->path, s.download->written - 1); },
       "incomplete download"},
      {"file longer than written", std::nullopt, [](UpdateSlot& s) { s.download->written -= 1; }, "incomplete download"},
      {"file gone", std::nullopt, [](UpdateSlot& s) { fs::remove(s.download->path); }, "incomplete download"},
      {"less than announced", published.size() + 1, [](UpdateSlot&) {}, "size mismatch"},
      {"more than announced", published.size() - 1, [](UpdateSlot&) {}, "size mismatch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new begin for each case resets both the file and the slot, so no change carries over to
    // the next.
    download("App.AppImage", published, c.total);
    c.change(slot);
    auto started = install_update(slot, key_file.native());
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error(), c.error);
  }
  EXPECT_FALSE(fs::exists(installer_log));
}

TEST_F(UpdateInstallTest, AnUnsignedInstallerIsNeitherStartedNorMadeExecutable) {
  std::string tampered = signed_installer(publisher, installer);
  // Byte 12 lies in the script, right after "#!/bin/sh" and "i=". The trailer stays whole, so the
  // file still counts as signed and fails on the signature.
  tampered[12] ^= 0x20;
  const std::pair<std::string, std::string> cases[] = {
      {installer, "installer not signed"},
      {tampered, "installer signature invalid"},
      {signed_installer(make_key(), installer), "installer signature invalid"},
  };
  for (const auto& [bytes, error] : cases) {
    download("App.AppImage", bytes, bytes.size());
    auto started = install_update(slot, key_file.native());
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error(), error);
    struct stat info {};
    ASSERT_EQ(::stat(download_path("App.AppImage").c_str(), &info), 0);
    // None of the three execute bits may be set on the download, for owner, group or others.
    EXPECT_EQ(info.st_mode & 0111, 0u);
  }
  // The slot still holds the last case, signed by another key. The error names the key file, so
  // the key is read before the signature is checked.
  auto no_key = install_update(slot, (scratch.path() / "absent.pem").native());
  ASSERT_FALSE(no_key.ok());
  EXPECT_EQ(no_key.error(), "update key unavailable: No such file or directory");
  // An installer started by mistake would write its log a little later; without the pause the next
  // check could pass too early.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(installer_log));
}

TEST_F(UpdateInstallTest, NothingToInstall) {
  // The key is a good one here, so the empty slot is the only reason to fail.
  auto started = install_update(slot, key_file.native());
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error(), "no download in progress");
}

}  // namespace
}  // namespace shell
