// The start-up hand-off's paths that end before the vault: switched off, and the device lock not taken.
#include "src/signin/startup.h"
#include "src/signin/watcher.h"
#include "shared-signin/src/signout.h"
#include "signin_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace {

using signin_test::ScopedEnv;

// Has a path and a query of its own, so the equality checks show that the address comes back
// unchanged.
constexpr const char kPanel[] = "https://app.vesko.test/app/other?x=1";

// Members are built in the order they are declared: dir needs tmp, and signin_dir needs dir.
// Changing the order would read a member before it exists.
class StartupWithoutVault : public ::testing::Test {
 protected:
  signin_test::TempDir tmp;
  std::filesystem::path dir = tmp.path() / "signin";
  ScopedEnv signin_dir{"VESKO_SIGNIN_DIR", dir.string()};

  // This value belongs to the whole process, so one test's marker would otherwise still be there
  // in the next.
  void SetUp() override { shell::last_seen_signed_out_at = 0; }

  signin::SigninStore store_with_short_lock_wait() {
    auto store = signin::make_signin_store();
    // Shortens the default wait of 3000 ms, so that a test with a held lock ends quickly.
    store.lock_timeout = std::chrono::milliseconds(120);
    return store;
  }
};

TEST_F(StartupWithoutVault, OffLogsOneLineAndTouchesNothing) {
  // The blank and the line feed are trimmed, so this still counts as a plain 0 and switches the
  // feature off.
  ScopedEnv off("VESKO_SHARED_SIGNIN", " 0\n");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(shell::resolve_start_address(kPanel), kPanel);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[vesko-signin] start: off\n");
  EXPECT_FALSE(std::filesystem::exists(dir));
  EXPECT_EQ(shell::last_seen_signed_out_at.load(), 0);
}

TEST_F(StartupWithoutVault, OffLeavesTheLastSeenMarkerAlone) {
  signin_test::write_marker(dir, 5000);
  ScopedEnv off("VESKO_SHARED_SIGNIN", "0");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(shell::resolve_start_address(kPanel), kPanel);
  (void)::testing::internal::GetCapturedStderr();
  // The marker on disk says 5000, so a value still at 0 shows that it was not taken over when the
  // feature is off.
  EXPECT_EQ(shell::last_seen_signed_out_at.load(), 0);
}

TEST_F(StartupWithoutVault, BusyLockGivesThePanelAndKeepsTheOtherHoldersLock) {
  signin_test::write_marker(dir, 777);
  signin_test::hold_foreign_lock(dir);
  auto store = store_with_short_lock_wait();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(shell::resolve_start_address_on(store, kPanel), kPanel);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[vesko-signin] start: own sign-in (busy)\n");
  // The marker is taken before the lock is even tried.
  EXPECT_EQ(shell::last_seen_signed_out_at.load(), 777);
  // Giving up after the wait must leave the lock file, which belongs to the other holder.
  EXPECT_TRUE(std::filesystem::exists(dir / "device.lock"));
}

TEST_F(StartupWithoutVault, LockThatCannotBeCreatedCountsAsBusy) {
  signin_test::write_file(tmp.path() / "plain-file", "x");
  auto store = store_with_short_lock_wait();
  // The parent is a regular file, so neither the directory nor the lock file can be created. The
  // caller gets the same outcome as for a held lock: the panel address and "busy".
  store.dir = tmp.path() / "plain-file" / "signin";
  // Starts from a value other than 0, so the 0 checked below proves that it was overwritten.
  shell::last_seen_signed_out_at = 99;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(shell::resolve_start_address_on(store, kPanel), kPanel);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[vesko-signin] start: own sign-in (busy)\n");
  // An unreadable marker reads as 0 and is stored all the same.
  EXPECT_EQ(shell::last_seen_signed_out_at.load(), 0);
}

}  // namespace
