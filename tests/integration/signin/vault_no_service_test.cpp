// The vault and the sign-out on a session bus without a Secret Service (keyring_session.sh with
// VESKO_TEST_NO_KEYRING=1), and with no session bus at all.
#include "record.h"
#include "signin_dir.h"
#include "signout.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Runs a read, a store and a delete against a vault that cannot be reached. The 2 seconds cover
// all three together, so even one call that waits for a usual D-Bus time-out breaks the limit.
void expect_vault_errors_quickly() {
  const auto id = signin::vault_identity();
  const auto start = Clock::now();
  const auto read = signin::read_shared_record(id);
  ASSERT_FALSE(read.ok());
  EXPECT_FALSE(read.error().text.empty());
  EXPECT_FALSE(signin::store_shared_record(id, "{}").ok());
  EXPECT_FALSE(signin::delete_shared_record(id).ok());
  EXPECT_LT(seconds_since(start), 2.0) << "no waiting for a D-Bus time-out";
}

TEST(NoSecretService, vault_calls_fail_at_once) {
  // The bus has to exist here, or the test would meet the missing-bus error in place of the
  // missing service.
  ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
  expect_vault_errors_quickly();
  const auto read = signin::read_shared_record(signin::vault_identity());
  EXPECT_EQ(read.error().text, "no Secret Service on the session bus");
}

TEST(NoSecretService, sign_out_is_no_vault_and_leaves_no_lock) {
  // The process id keeps test processes that run at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("vesko-noservice-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "signed-out-at") << "1234\n";
  signin::SigninStore store{dir, signin::vault_identity(), signin::HttpClient("https://127.0.0.1:9"),
                            std::chrono::milliseconds(3000)};
  const auto result = signin::logout_shared_session(store);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().text(), "no-vault");
  EXPECT_FALSE(std::filesystem::exists(dir / "device.lock"));
  // The marker keeps its 1234: a sign-out that could not reach the vault must not be announced to
  // others.
  EXPECT_EQ(signin::read_signed_out_at(dir), 1234);
  std::filesystem::remove_all(dir);
}

TEST(NoSessionBus, vault_calls_fail_without_starting_a_bus) {
  const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Copied at once, because the pointer from getenv may no longer be valid after the environment
  // is changed below.
  const std::string saved_address = saved ? saved : "";
  const char* saved_runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved_runtime_dir = saved_runtime ? saved_runtime : "";
  // This directory stays empty, so a search for the bus socket through XDG_RUNTIME_DIR finds
  // nothing either.
  const auto runtime = std::filesystem::temp_directory_path() / ("vesko-nobus-" + std::to_string(::getpid()));
  std::filesystem::create_directories(runtime);
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  expect_vault_errors_quickly();
  EXPECT_EQ((signin::read_shared_record(signin::vault_identity())).error().text,
            "no D-Bus session bus");
  // A stale socket path that nobody listens on.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (runtime / "gone").string()).c_str(), 1);
  // Now an address is given but connecting to it fails, which must be just as quick as having no
  // address.
  expect_vault_errors_quickly();
  // The environment belongs to the whole process, so tests that run later would otherwise see the
  // changed values.
  if (!saved_runtime_dir.empty()) ::setenv("XDG_RUNTIME_DIR", saved_runtime_dir.c_str(), 1);
  if (!saved_address.empty()) ::setenv("DBUS_SESSION_BUS_ADDRESS", saved_address.c_str(), 1);
  std::filesystem::remove_all(runtime);
}

}  // namespace
