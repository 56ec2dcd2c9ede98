// A sign-in directory that another local user planted, or that is not a directory of this user at all:
// the lock fails, the marker reads 0 and is never written, nothing is created or changed through it, and
// the reporter hears why.
#include "signin_dir.h"
#include "signin_test_env.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The lock failed, and for this reason.
template <class Reason>
bool failed_with(const signin::LockResult& result) {
  return !result && std::holds_alternative<Reason>(result.error());
}

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 65534;  // nobody

std::mutex reports_mutex;
std::vector<std::string> reports;
void record_report(const std::string& reason) {
  std::lock_guard hold(reports_mutex);
  reports.push_back(reason);
}

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

class HostileDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::lock_guard hold(reports_mutex);
    reports.clear();
    signin::set_dir_refusal_reporter(record_report);
  }
  void TearDown() override { signin::set_dir_refusal_reporter(nullptr); }

  std::vector<std::string> take_reports() {
    std::lock_guard hold(reports_mutex);
    return std::exchange(reports, {});
  }

  // The planted sign-in directory's path, and the directory it leads to (which must stay as it is).
  fs::path planted() const { return tmp_.path() / "vesko-signin-84222325"; }
  fs::path target() const { return tmp_.path() / "target"; }

  // Every use of the planted directory is refused with `reason`, and nothing in `watched` (the directory
  // it is, or leads to) changes.
  void expect_refused(const std::string& reason, const fs::path& watched) {
    const mode_t watched_mode = mode_of(watched);
    const std::string marker_before = signin_test::read_file(watched / "signed-out-at");

    auto lock = signin::acquire_device_lock(planted(), 0ms);
    ASSERT_TRUE(failed_with<signin::LockIoError>(lock));
    EXPECT_EQ(std::get<signin::LockIoError>(lock.error()).text, planted().native() + " " + reason);
    EXPECT_EQ(signin::read_signed_out_at(planted()), 0);
    signin::advance_signed_out_at(planted());
    EXPECT_EQ(take_reports(), std::vector<std::string>(3, planted().native() + " " + reason));

    EXPECT_FALSE(fs::exists(watched / "device.lock"));
    EXPECT_EQ(signin_test::read_file(watched / "signed-out-at"), marker_before);
    EXPECT_EQ(mode_of(watched), watched_mode);
  }

  signin_test::TempDir tmp_;
};

TEST_F(HostileDirTest, a_symbolic_link_to_a_directory_of_this_user) {
  fs::create_directory(target());
  fs::permissions(target(), fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  signin_test::write_file(target() / "signed-out-at", "1700000000000\n");
  fs::create_directory_symlink(target(), planted());
  expect_refused("is a symbolic link", target());
  EXPECT_TRUE(fs::is_symlink(planted()));
}

TEST_F(HostileDirTest, a_file_in_the_directorys_place) {
  fs::create_directory(target());
  signin_test::write_file(planted(), "not a directory");
  expect_refused("is not a directory", target());
  EXPECT_EQ(signin_test::read_file(planted()), "not a directory");
}

struct OtherUserCase {
  const char* name;
  bool through_link;
  const char* reason;
};

// Needs root to give a directory to another user; CI runs the tests as root.
TEST_F(HostileDirTest, a_directory_of_another_user) {
  const fs::path probe = tmp_.path() / "probe";
  fs::create_directory(probe);
  if (::chown(probe.c_str(), kOtherUser, kOtherUser) != 0)
    GTEST_SKIP() << "needs root to make a directory of another user (uid 65534)";
  const OtherUserCase cases[] = {
      {"planted as the directory itself", false, "belongs to another user"},
      {"planted as a link to it", true, "is a symbolic link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(planted());
    fs::remove_all(target());
    const fs::path dir = c.through_link ? target() : planted();
    fs::create_directory(dir);
    // The other user's marker, and a mode that would let them in.
    signin_test::write_file(dir / "signed-out-at", "1700000000000\n");
    ASSERT_EQ(::chown((dir / "signed-out-at").c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    ASSERT_EQ(::chown(dir.c_str(), kOtherUser, kOtherUser), 0);
    if (c.through_link) fs::create_directory_symlink(target(), planted());
    expect_refused(c.reason, dir);
    EXPECT_EQ(mode_of(dir), 0777u);
  }
}

TEST_F(HostileDirTest, a_real_directory_of_this_user_is_used_and_nothing_is_reported) {
  auto lock = signin::acquire_device_lock(planted(), 0ms);
  ASSERT_TRUE(lock.ok());
  signin::advance_signed_out_at(planted());
  EXPECT_GT(signin::read_signed_out_at(planted()), 0);
  signin::release_device_lock(lock.value());
  // A directory that does not exist yet is no refusal for reading either.
  EXPECT_EQ(signin::read_signed_out_at(tmp_.path() / "absent"), 0);
  EXPECT_TRUE(take_reports().empty());
}

}  // namespace
