// The blocking tasks' failures that come before the vault and the platform: blank arguments and a
// device lock held by another process.
#include "src/signin/signin_tasks.h"
#include "signin_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

// Each test gets its own temporary directory, and dir inside it does not exist until something
// creates it.
class SigninTasks : public ::testing::Test {
 protected:
  signin_test::TempDir tmp;
  std::filesystem::path dir = tmp.path() / "signin";

  signin::SigninStore store() {
    auto s = shell::signin_store_in(dir);
    // Replaces the usual three seconds, which the tests with an unavailable lock would otherwise
    // have to wait out for each task.
    s.lock_timeout = std::chrono::milliseconds(120);
    return s;
  }

  // Turns success into a text as well, so an unexpected success shows up as a readable mismatch
  // and error() is not called on an outcome without one.
  static std::string error_text(const shell::TaskOutcome& outcome) {
    if (!outcome) return outcome.error().text();
    return "(success)";
  }
};

TEST_F(SigninTasks, StoreUsesTheGivenDirectoryAndThreeSeconds) {
  auto s = shell::signin_store_in(dir);
  EXPECT_EQ(s.dir, dir);
  EXPECT_EQ(s.lock_timeout, std::chrono::milliseconds(3000));
  EXPECT_EQ(s.vault.service, "ir.vesko.desktop.signin");
  EXPECT_EQ(s.vault.user, "shared");
}

TEST_F(SigninTasks, BlankArgumentsAreRefusedBeforeTheLock) {
  // The last two are Unicode white space: an ideographic space, then a no-break space followed by
  // a line separator. Checking for ASCII blanks alone would let them through.
  const char* blanks[] = {"", " ", "\t\n\r ", "\xE3\x80\x80", "\xC2\xA0\xE2\x80\xA8"};
  for (const char* blank : blanks) {
    // Prints the blank with escapes, since a failure message would otherwise show nothing that
    // tells the cases apart.
    SCOPED_TRACE(testing::PrintToString(std::string(blank)));
    auto s = store();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(error_text(shell::run_mint_task(s, blank)), "bad-token");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[vesko-signin] mint: bad-token\n");
    ::testing::internal::CaptureStderr();
    // The same blank gives a different code here, because each task names the argument it was
    // given: a token to mint, a ticket to adopt.
    EXPECT_EQ(error_text(shell::run_adopt_task(s, blank)), "bad-ticket");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[vesko-signin] adopt: bad-ticket\n");
    // No lock was taken: the directory was never even created.
    EXPECT_FALSE(std::filesystem::exists(dir));
  }
}

TEST_F(SigninTasks, ForeignLockMakesEveryTaskBusyAndStaysInPlace) {
  signin_test::hold_foreign_lock(dir);
  struct Case {
    const char* step;
    // Gives the three tasks one signature, hiding that mint and adopt need an argument and forget
    // does not.
    std::function<shell::TaskOutcome(signin::SigninStore&)> run;
  };
  const Case cases[] = {
      {"mint", [](signin::SigninStore& s) { return shell::run_mint_task(s, "an-access-token"); }},
      {"adopt", [](signin::SigninStore& s) { return shell::run_adopt_task(s, "a-ticket-of-the-page"); }},
      {"forget", [](signin::SigninStore& s) { return shell::run_forget_task(s); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    // A new store for each task, so no state can pass from one case to the next.
    auto s = store();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(error_text(c.run(s)), "busy");
    // The step name is both the trace label and the expected log prefix, so a task that logs under
    // another name fails here.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string("[vesko-signin] ") + c.step + ": busy\n");
    EXPECT_TRUE(std::filesystem::exists(dir / "device.lock"));
  }
}

TEST_F(SigninTasks, LockThatCannotBeCreatedIsBusy) {
  signin_test::write_file(tmp.path() / "plain-file", "x");
  auto s = store();
  // The directory would have to be made below a regular file, which fails; the task reports this
  // as "busy" and not as an error of its own.
  s.dir = tmp.path() / "plain-file" / "signin";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(error_text(shell::run_mint_task(s, "an-access-token")), "busy");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[vesko-signin] mint: busy\n");
}

}  // namespace
