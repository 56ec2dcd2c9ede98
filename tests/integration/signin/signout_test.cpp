// Sign-out with a real keyring, the test platform and real processes (run inside keyring_session.sh).
#include "child_process.h"
#include "platform_server.h"
#include "secret_service_probe.h"
#include "signout.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace {

using json = nlohmann::json;
using signin_test::signin_attributes;

// Gives each test a reset server, a keyring without the shared entry and a directory of its own.
// The server and the keyring outlive the single test, so what a test leaves in them has to be
// cleared in SetUp.
class SignoutTest : public signin_test::PlatformServerTest {
 protected:
  void SetUp() override {
    PlatformServerTest::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so it has to be checked
    // here before going on.
    if (HasFatalFailure()) return;
    probe_ = std::make_unique<signin_test::SecretServiceProbe>();
    probe_->delete_items_with(signin_attributes());
    // mkdtemp replaces the six X characters in place, so it needs a writable string, and the
    // finished name is read back from it.
    std::string pattern = (std::filesystem::temp_directory_path() / "vesko-signout-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::filesystem::path dir() const { return root_ / "signin"; }
  // An empty origin means the running test server; another one lets a test aim at an address that
  // refuses connections.
  signin::SigninStore store(std::string origin = {}) const {
    return signin::SigninStore{dir(), signin::vault_identity(),
                               signin::HttpClient(origin.empty() ? server_->origin() : origin),
                               std::chrono::milliseconds(3000)};
  }
  // Writes through the sign-in code itself, so the record has the form that sign-out expects. A
  // failed ASSERT leaves only this helper, not the calling test.
  void store_record(const std::string& token) {
    ASSERT_TRUE(signin::store_shared_record(signin::vault_identity(),
                                            signin::shared_record_json(*signin::new_shared_record("user-1", token)))
                    .ok());
  }
  // Picks the sign-out calls from the server's log, so an empty array means that none arrived.
  json logout_requests() {
    json found = json::array();
    for (const auto& r : server_->requests())
      if (r["path"] == "/api/auth/logout") found.push_back(r);
    return found;
  }
  // Creates the directory on demand. The temporary stream closes at the end of its statement, so
  // the value is in the file before the caller goes on.
  void write_marker(int64_t value) {
    std::filesystem::create_directories(dir());
    std::ofstream(dir() / "signed-out-at") << value << "\n";
  }

  std::unique_ptr<signin_test::SecretServiceProbe> probe_;
  std::filesystem::path root_;
};

TEST_F(SignoutTest, stored_record_is_revoked_removed_and_marked) {
  store_record("refresh-0123456789abcdef");
  write_marker(5);
  auto s = store();
  const auto result = signin::logout_shared_session(s);
  ASSERT_TRUE(result.ok());
  EXPECT_TRUE(result.value());

  const json requests = logout_requests();
  ASSERT_EQ(requests.size(), 1u);
  // Compared as raw text, so the order of the keys and the absence of spaces count too.
  EXPECT_EQ(requests[0]["body"], R"({"everywhere":true,"refreshToken":"refresh-0123456789abcdef"})");
  EXPECT_EQ(requests[0]["headers"]["content-type"], "application/json");
  EXPECT_FALSE(requests[0]["headers"].contains("authorization"));
  EXPECT_TRUE(probe_->items_with(signin_attributes()).empty());
  // The old marker 5 lies far behind the clock, so only an increase is checked, not an exact
  // value.
  EXPECT_GT(signin::read_signed_out_at(dir()), 5);
  EXPECT_FALSE(std::filesystem::exists(dir() / "device.lock"));
}

TEST_F(SignoutTest, no_record_sends_nothing_and_still_advances_the_marker) {
  // 1,000,000 ms puts the marker about 17 minutes ahead of the clock. Taking the current time
  // would move it backwards, so the expected result is the old value plus one.
  const int64_t ahead = signin::now_millis() + 1'000'000;
  write_marker(ahead);
  auto s = store();
  const auto result = signin::logout_shared_session(s);
  ASSERT_TRUE(result.ok());
  EXPECT_FALSE(result.value());
  EXPECT_TRUE(logout_requests().empty());
  EXPECT_EQ(signin::read_signed_out_at(dir()), ahead + 1);
  EXPECT_FALSE(std::filesystem::exists(dir() / "device.lock"));
}

TEST_F(SignoutTest, platform_that_cannot_be_reached_or_refuses_does_not_stop_it) {
  // Status 0 stands for a server that cannot be reached; 401 and 500 are answers from the running
  // one. In each case the local record must still go and the marker must still rise.
  for (const int status : {0, 401, 500}) {
    SCOPED_TRACE(status);
    store_record("refresh-0123456789abcdef");
    std::string origin;
    if (status == 0) {
      origin = signin_test::refused_origin();
    } else {
      server_->set_route({{"path", "/api/auth/logout"}, {"status", status}});
    }
    auto s = store(origin);
    // Read again in each round, because the round before has already moved the marker.
    const int64_t before = signin::read_signed_out_at(dir());
    const auto result = signin::logout_shared_session(s);
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(result.value());
    EXPECT_TRUE(probe_->items_with(signin_attributes()).empty());
    EXPECT_GT(signin::read_signed_out_at(dir()), before);
    EXPECT_FALSE(std::filesystem::exists(dir() / "device.lock"));
  }
}

TEST_F(SignoutTest, invalid_stored_secret_counts_as_no_record) {
  // The token "short" makes the record invalid. Nothing can be revoked with it, so the result is
  // false and no request goes out, yet the item is removed.
  probe_->create_item(signin_attributes(), "damaged", R"({"v":1,"user_id":"u","refresh_token":"short","updated_at":1})");
  auto s = store();
  const auto result = signin::logout_shared_session(s);
  ASSERT_TRUE(result.ok());
  EXPECT_FALSE(result.value());
  EXPECT_TRUE(logout_requests().empty());
  EXPECT_TRUE(probe_->items_with(signin_attributes()).empty());
}

TEST_F(SignoutTest, lock_held_elsewhere_is_busy_and_changes_nothing) {
  store_record("refresh-0123456789abcdef");
  write_marker(77);
  // The worker keeps the lock for 3000 ms while the store below waits only 300 ms, so the attempt
  // gives up long before the lock is free.
  signin_test::ChildProcess holder({VESKO_SIGNIN_WORKER, "hold", dir().string(), "3000"});
  // Waiting for this line makes sure that the other process has the lock before sign-out is tried.
  ASSERT_EQ(holder.read_line(), "locked");
  auto s = store();
  s.lock_timeout = std::chrono::milliseconds(300);
  const auto result = signin::logout_shared_session(s);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().text(), "busy");
  EXPECT_EQ(probe_->items_with(signin_attributes()).size(), 1u);
  EXPECT_EQ(signin::read_signed_out_at(dir()), 77);
  EXPECT_TRUE(logout_requests().empty());
}

TEST_F(SignoutTest, several_vault_items_are_no_vault_and_leave_the_marker) {
  auto a = signin_attributes();
  // The extra attribute makes the two items distinct, while both still match a search for the
  // shared three.
  a["copy"] = "1";
  auto b = signin_attributes();
  b["copy"] = "2";
  probe_->create_item(a, "a", "x");
  probe_->create_item(b, "b", "y");
  write_marker(9);
  auto s = store();
  const auto result = signin::logout_shared_session(s);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().text(), "no-vault");
  // The sign-out failed, so the marker must not announce one: it stays at 9.
  EXPECT_EQ(signin::read_signed_out_at(dir()), 9);
  EXPECT_FALSE(std::filesystem::exists(dir() / "device.lock"));
  probe_->delete_items_with(signin_attributes());
}

TEST_F(SignoutTest, concurrent_sign_outs_of_several_processes_keep_the_marker_increasing) {
  // The marker stands far ahead of the clock, so each sign-out must add exactly one.
  const int64_t ahead = signin::now_millis() + 1'000'000'000;
  write_marker(ahead);
  ::setenv("VESKO_SIGNIN_DIR", dir().c_str(), 1);
  // The workers get no directory as an argument; the variable set above leads them to the marker
  // of this test.
  std::vector<std::unique_ptr<signin_test::ChildProcess>> workers;
  // All five are started before any output is read, so that their sign-outs can overlap.
  for (int i = 0; i < 5; ++i)
    workers.push_back(std::make_unique<signin_test::ChildProcess>(std::vector<std::string>{VESKO_SIGNIN_WORKER, "logout", "6"}));
  int done = 0;
  for (auto& w : workers) {
    for (const auto& line : w->read_all_lines()) {
      // No record is stored, so each successful sign-out reports false.
      EXPECT_EQ(line, "ok false");
      ++done;
    }
    EXPECT_EQ(w->wait(), 0);
  }
  ::unsetenv("VESKO_SIGNIN_DIR");
  EXPECT_EQ(done, 30);
  // 5 workers with 6 sign-outs each make 30 steps. If two processes read the same old value, one
  // step would be lost and the marker would end below ahead + 30.
  EXPECT_EQ(signin::read_signed_out_at(dir()), ahead + 30);
  EXPECT_FALSE(std::filesystem::exists(dir() / "device.lock"));
}

}  // namespace
