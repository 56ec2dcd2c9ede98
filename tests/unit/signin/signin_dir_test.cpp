/*
 * These tests check how the shared sign-in directory is derived from the environment and how times
 * become milliseconds. Each directory case sets the four variables, calls shared_signin_dir and
 * compares the path, which ends in a hash of HOME unless VESKO_SIGNIN_DIR gives the whole path.
 * The millisecond tests use fixed time points first and then compare now_millis with the system
 * clock.
 */
#include "signin_dir.h"
#include "signin_test_env.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using signin_test::ScopedEnv;

// An empty optional means the variable is unset, which differs from an empty string: TMPDIR unset
// leads to /tmp, while TMPDIR set to "" gives a relative path.
struct DirCase {
  std::optional<std::string> signin_dir, runtime_dir, tmpdir, home;
  std::string expected;
};

TEST(SigninDir, follows_the_environment) {
  const std::vector<DirCase> cases = {
      // The hash of HOME, with the examples' values.
      {{}, {}, {}, {}, "/tmp/vesko-signin-84222325"},
      {{}, {}, {}, "/root", "/tmp/vesko-signin-d5b83f0a"},
      {{}, {}, {}, "/home/user", "/tmp/vesko-signin-09ba673d"},
      {{}, {}, {}, "", "/tmp/vesko-signin-84222325"},
      {{}, {}, {}, "/home/\xff\xfe", "/tmp/vesko-signin-84222325"},  // not UTF-8: hashed as empty
      // VESKO_SIGNIN_DIR wins as it is; empty counts as unset.
      {"/x/y", "/run/user/1", "/var/tmp", "/root", "/x/y"},
      {"relative/dir", {}, {}, {}, "relative/dir"},
      {"", "/run/user/1", {}, "/root", "/run/user/1/vesko-signin-d5b83f0a"},
      // XDG_RUNTIME_DIR, then TMPDIR (even empty), then /tmp.
      {{}, "/run/user/1/", {}, "/root", "/run/user/1/vesko-signin-d5b83f0a"},
      {{}, "", "/var/tmp", "/root", "/var/tmp/vesko-signin-d5b83f0a"},
      {{}, "", {}, "/root", "/tmp/vesko-signin-d5b83f0a"},
      {{}, {}, "", "/root", "vesko-signin-d5b83f0a"},
  };
  for (const auto& c : cases) {
    // All four variables are set or unset in each round, so values from the caller's environment
    // cannot change a result. They are put back at the end of the round.
    ScopedEnv signin_dir("VESKO_SIGNIN_DIR", c.signin_dir);
    ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime_dir);
    ScopedEnv tmpdir("TMPDIR", c.tmpdir);
    ScopedEnv home("HOME", c.home);
    // Compares the raw text, because path equality goes by components and would miss a doubled
    // slash.
    EXPECT_EQ(signin::shared_signin_dir().native(), c.expected) << "HOME=" << c.home.value_or("(unset)");
  }
}

TEST(SigninDir, keeps_raw_bytes_of_the_variables) {
  ScopedEnv signin_dir("VESKO_SIGNIN_DIR", "/tmp/\xff\x80-dir");
  EXPECT_EQ(signin::shared_signin_dir().native(), "/tmp/\xff\x80-dir");

  // Destroyed before signin_dir above, so it first puts back the raw path, and signin_dir then
  // restores the value from before the test.
  ScopedEnv unset_dir("VESKO_SIGNIN_DIR", std::nullopt);
  ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
  ScopedEnv tmpdir("TMPDIR", "/tmp/\xfe");
  ScopedEnv home("HOME", std::nullopt);
  EXPECT_EQ(signin::shared_signin_dir().native(), "/tmp/\xfe/vesko-signin-84222325");
}

TEST(SigninDir, touches_no_file) {
  signin_test::TempDir tmp;
  ScopedEnv signin_dir("VESKO_SIGNIN_DIR", (tmp.path() / "a" / "b").string());
  EXPECT_EQ(signin::shared_signin_dir(), tmp.path() / "a" / "b");
  // Not even the parent was created; working out the path has no effect on the disk.
  EXPECT_FALSE(std::filesystem::exists(tmp.path() / "a"));
}

TEST(Millis, counts_whole_milliseconds_since_the_epoch) {
  using namespace std::chrono;
  const auto epoch = system_clock::time_point{};
  EXPECT_EQ(signin::millis_since_epoch(epoch), 0);
  // 1.999999999 seconds gives 1999: the rest is cut off, not rounded up.
  EXPECT_EQ(signin::millis_since_epoch(epoch + seconds(1) + nanoseconds(999'999'999)), 1999);
  EXPECT_EQ(signin::millis_since_epoch(epoch + seconds(1'700'000'000) + microseconds(1500)),
            1'700'000'000'001);
  EXPECT_EQ(signin::millis_since_epoch(epoch - nanoseconds(1)), 0);
  // Cutting off alone would turn -1 ns into 0 but a day into -86400000, so this case shows that
  // times before the epoch are held at 0.
  EXPECT_EQ(signin::millis_since_epoch(epoch - hours(24)), 0);

  const int64_t before = signin::millis_since_epoch(system_clock::now());
  const int64_t now = signin::now_millis();
  const int64_t after = signin::millis_since_epoch(system_clock::now());
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
}

}  // namespace
