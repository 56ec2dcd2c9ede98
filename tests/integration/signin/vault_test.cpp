// The vault entry in a real gnome-keyring on a private session bus (run inside keyring_session.sh).
#include "record.h"
#include "secret_service_probe.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <signal.h>
#include <thread>

namespace {

// A read that found the record, or that found none (neither is a vault error).
bool holds_record(const signin::ReadOutcome& read) { return read && read->has_value(); }
// The first test is for the outcome, the second for the optional inside it. A vault error makes
// both this and holds_record false, so a test can't mistake an error for an empty vault.
bool holds_no_record(const signin::ReadOutcome& read) { return read && !read->has_value(); }

using signin_test::ItemView;
using signin_test::SecretServiceProbe;
using signin_test::signin_attributes;

// secret-tool is a client independent of the sign-in code. It adds no newline when its output is
// not a terminal, so the result can be compared with the stored text directly.
constexpr const char kLookup[] = "secret-tool lookup service ir.vesko.desktop.signin username shared target default";

// Dereferences the new record without a check, so the user and the token must be values that
// new_shared_record accepts.
std::string record_json(const std::string& user, const std::string& token) {
  return signin::shared_record_json(*signin::new_shared_record(user, token));
}

// Uses the sign-in code through id_ and checks its effect through a separate client. The keyring
// is shared by the tests of this fixture, so SetUp clears it first.
class VaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    probe_ = std::make_unique<SecretServiceProbe>();
    probe_->delete_items_with(signin_attributes());
    // The wider search is needed as well: items that differ in username or target, such as those
    // of the partly matching test, are not found by all three attributes.
    probe_->delete_items_with({{"service", "ir.vesko.desktop.signin"}});
  }
  // Searches by service alone, so it also counts items that are close to the shared entry but are
  // not it.
  std::vector<ItemView> entries() { return probe_->items_with({{"service", "ir.vesko.desktop.signin"}}); }

  const signin::VaultIdentity id_ = signin::vault_identity();
  std::unique_ptr<SecretServiceProbe> probe_;
};

// Having nothing to delete is no error, so a caller may delete without looking first.
TEST_F(VaultTest, no_item_reads_as_none_and_deletes_as_success) {
  EXPECT_TRUE(holds_no_record(signin::read_shared_record(id_)));
  EXPECT_TRUE(signin::delete_shared_record(id_).ok());
}

TEST_F(VaultTest, store_creates_one_item_with_exactly_the_three_attributes) {
  const auto record = *signin::new_shared_record("user-1", "refresh-token-0123456789");
  const std::string json = signin::shared_record_json(record);
  ASSERT_TRUE(signin::store_shared_record(id_, json).ok());

  const auto items = entries();
  ASSERT_EQ(items.size(), 1u);
  // Exactly the three attributes we give. gnome-keyring itself may report its item type as "xdg:schema"
  // (it does so once the keyring file has been written and read back, which under load races this check).
  auto attributes = items[0].attributes;
  // Only the generic schema value is dropped. Any other schema, or any further attribute, stays in
  // the map and fails the comparison.
  if (auto schema = attributes.find("xdg:schema");
      schema != attributes.end() && schema->second == "org.freedesktop.Secret.Generic")
    attributes.erase(schema);
  EXPECT_EQ(attributes, signin_attributes());
  EXPECT_EQ(items[0].secret, json);
  EXPECT_EQ(items[0].content_type, "text/plain");
  EXPECT_FALSE(items[0].label.empty());
  // Another application finds it by the three attributes.
  EXPECT_EQ(signin_test::run_shell(kLookup), json);

  const auto read = signin::read_shared_record(id_);
  ASSERT_TRUE(holds_record(read));
  const auto& back = read.value().value();
  EXPECT_EQ(back.user_id, "user-1");
  EXPECT_EQ(back.refresh_token, "refresh-token-0123456789");
  // The time must be the one set when the record was made; storing or reading must not renew it.
  EXPECT_EQ(back.updated_at, record.updated_at);
}

TEST_F(VaultTest, store_again_replaces_the_secret_in_place) {
  ASSERT_TRUE(signin::store_shared_record(id_, record_json("user-1", "first-token-0123456789")).ok());
  // The object path identifies the item. Finding the same path after the second store shows that
  // the secret was changed in place, not that the item was deleted and made anew.
  const std::string path = entries().at(0).path;
  const std::string second = record_json("user-2", "second-token-0123456789");
  ASSERT_TRUE(signin::store_shared_record(id_, second).ok());
  const auto items = entries();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].path, path);
  EXPECT_EQ(items[0].secret, second);
  EXPECT_EQ(signin_test::run_shell(kLookup), second);
}

TEST_F(VaultTest, item_another_application_made_is_read_and_replaced_in_place) {
  const std::string theirs = record_json("their-user", "their-token-0123456789");
  int status = 0;
  // printf %s adds no newline, so the secret is exactly the JSON. The text stands in single quotes
  // and must contain none itself. The status is that of secret-tool, the last command of the pipe.
  signin_test::run_shell("printf %s '" + theirs +
                             "' | secret-tool store --label='Other desktop app' service ir.vesko.desktop.signin "
                             "username shared target default application other-desktop",
                         &status);
  ASSERT_EQ(status, 0);

  const auto read = signin::read_shared_record(id_);
  ASSERT_TRUE(holds_record(read));
  EXPECT_EQ(read.value().value().user_id, "their-user");

  const std::string ours = record_json("our-user", "our-token-0123456789");
  ASSERT_TRUE(signin::store_shared_record(id_, ours).ok());
  const auto items = entries();
  ASSERT_EQ(items.size(), 1u);
  // The other application's label and its extra attribute must survive; only the secret changes.
  EXPECT_EQ(items[0].label, "Other desktop app");
  EXPECT_EQ(items[0].attributes.at("application"), "other-desktop");
  EXPECT_EQ(items[0].secret, ours);

  ASSERT_TRUE(signin::delete_shared_record(id_).ok());
  EXPECT_TRUE(entries().empty());
}

TEST_F(VaultTest, item_with_a_schema_attribute_is_found_as_well) {
  auto attributes = signin_attributes();
  // Some clients add this attribute to their items. It comes on top of the three, so the lookup
  // must still match.
  attributes["xdg:schema"] = "org.freedesktop.Secret.Generic";
  const std::string theirs = record_json("schema-user", "schema-token-0123456789");
  probe_->create_item(attributes, "with schema", theirs);
  const auto read = signin::read_shared_record(id_);
  ASSERT_TRUE(holds_record(read));
  EXPECT_EQ(read.value().value().user_id, "schema-user");
}

TEST_F(VaultTest, partly_matching_items_are_not_the_entry) {
  // This item differs in the target alone and the next one in the username alone, so a lookup that
  // leaves out either attribute would find a wrong item.
  probe_->create_item({{"service", "ir.vesko.desktop.signin"}, {"username", "shared"}, {"target", "other"}}, "other",
                      record_json("u", "token-0123456789abcdef"));
  probe_->create_item({{"service", "ir.vesko.desktop.signin"}, {"username", "someone"}, {"target", "default"}},
                      "someone", record_json("u", "token-0123456789abcdef"));
  EXPECT_TRUE(holds_no_record(signin::read_shared_record(id_)));
  ASSERT_TRUE(signin::store_shared_record(id_, record_json("u", "mine-0123456789abcdef")).ok());
  // The two foreign items plus the new one make 3, so the store did not take over either of them.
  // After the delete below the same 2 are left.
  EXPECT_EQ(entries().size(), 3u);
  EXPECT_EQ(probe_->items_with(signin_attributes()).size(), 1u);
  ASSERT_TRUE(signin::delete_shared_record(id_).ok());
  EXPECT_EQ(entries().size(), 2u);
}

TEST_F(VaultTest, several_matching_items_are_a_vault_error_and_stay_untouched) {
  auto first = signin_attributes();
  // A differing extra attribute gives two separate items that both match the identity.
  first["copy"] = "1";
  auto second = signin_attributes();
  second["copy"] = "2";
  probe_->create_item(first, "one", record_json("u", "token-one-0123456789"));
  probe_->create_item(second, "two", record_json("u", "token-two-0123456789"));

  // With two candidates there is no telling which one is valid, so read, store and delete all
  // refuse instead of picking one.
  EXPECT_TRUE(!(signin::read_shared_record(id_)).ok());
  EXPECT_FALSE(signin::store_shared_record(id_, record_json("u", "token-new-0123456789")).ok());
  EXPECT_FALSE(signin::delete_shared_record(id_).ok());
  const auto items = entries();
  ASSERT_EQ(items.size(), 2u);
  // Checks the contents as well as the count: a store that reports an error must not have written
  // to either item first.
  for (const auto& item : items) EXPECT_EQ(item.secret.find("token-new"), std::string::npos);
}

TEST_F(VaultTest, secret_that_is_not_utf8_is_a_vault_error) {
  // The bytes FF and FE can't occur in UTF-8. Such a secret is an error, unlike readable text that
  // is merely no record, which the next test expects to read as none.
  probe_->create_item(signin_attributes(), "binary", "{\"v\":1,\"user_id\":\"\xff\xfe\"}");
  const auto read = signin::read_shared_record(id_);
  ASSERT_FALSE(read.ok());
  EXPECT_FALSE(read.error().text.empty());
}

TEST_F(VaultTest, secret_that_is_no_valid_record_reads_as_none) {
  // The cases are text that is not JSON, an object without fields, an empty secret, version 2, a
  // user id with a dot, and a valid record followed by a NUL byte and more. Code that treats the
  // last one as a C string would stop at the NUL and accept it.
  for (const std::string& secret : std::vector<std::string>{
           std::string("garbage"), std::string("{}"), std::string(""),
        std::string(R"({"v":2,"user_id":"u","refresh_token":"abcdefghijklmnop","updated_at":1})"),
        std::string(R"({"v":1,"user_id":"u.x","refresh_token":"abcdefghijklmnop","updated_at":1})"),
        std::string(R"({"v":1,"user_id":"u","refresh_token":"abcdefghijklmnop","updated_at":1})") + '\0' + "x"}) {
    // create_item adds and does not replace, so without this the second round would have two
    // matching items and get a vault error.
    probe_->delete_items_with(signin_attributes());
    probe_->create_item(signin_attributes(), "damaged", secret);
    EXPECT_TRUE(holds_no_record(signin::read_shared_record(id_))) << secret;
  }
}

// 8 threads store and read 10 times each, 80 pairs in all, on one identity. The keyring starts
// empty, so the first stores also race to create the item.
TEST_F(VaultTest, calls_from_many_threads_take_turns) {
  std::vector<std::thread> threads;
  // The threads only count failures; the check follows after the join, when no thread changes the
  // number any more.
  std::atomic<int> failures{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        const std::string json = record_json("user-" + std::to_string(t), "token-" + std::to_string(i) + "-0123456789");
        if (!signin::store_shared_record(id_, json)) ++failures;
        // Another thread may have stored in between, so only the presence of a record is checked,
        // not whose it is.
        if (!holds_record(signin::read_shared_record(id_))) ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  // Two stores that both found no item and both created one would leave more than one here.
  EXPECT_EQ(entries().size(), 1u);
}

TEST_F(VaultTest, bus_is_found_through_xdg_runtime_dir) {
  ASSERT_TRUE(signin::store_shared_record(id_, record_json("runtime-user", "token-0123456789abcdef")).ok());
  // The bus socket, where a desktop session keeps it.
  const std::string address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const auto start = address.find("unix:path=");
  ASSERT_NE(start, std::string::npos) << address;
  // The 10 is the length of "unix:path=". For "unix:path=/tmp/bus,guid=ab" the comma is at 18, and
  // 18 - 0 - 10 = 8 characters give "/tmp/bus". Without a comma find returns npos, the length is
  // huge and substr takes the rest of the string.
  const std::string socket = address.substr(start + 10, address.find(',', start) - start - 10);
  const auto runtime = std::filesystem::temp_directory_path() / ("vesko-runtime-" + std::to_string(::getpid()));
  std::filesystem::create_directories(runtime);
  // A link named "bus" puts the real socket at the place where the search through XDG_RUNTIME_DIR
  // looks, without starting a second bus.
  std::filesystem::create_symlink(socket, runtime / "bus");

  const std::string saved_address = address;
  const char* saved_runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved_runtime_value = saved_runtime ? saved_runtime : "";
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  // Only the read runs in the changed environment. Its result is checked after the variables are
  // put back, so a failing check can't leave them changed for later tests.
  const auto read = signin::read_shared_record(id_);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", saved_address.c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", saved_runtime_value.c_str(), 1);
  std::filesystem::remove_all(runtime);

  ASSERT_TRUE(holds_record(read));
  EXPECT_EQ(read.value().value().user_id, "runtime-user");
}

// A read that may take a moment only (the window's state query) gives up on a Secret Service that does
// not answer, and gives its answer when it does.
TEST_F(VaultTest, a_moments_read_gives_up_on_a_stopped_service) {
  ASSERT_TRUE(signin::store_shared_record(id_, record_json("quick", "token-0123456789abcdef")).ok());
  // Shows first that the short wait is long enough for a service that answers; otherwise the
  // failure below would prove nothing.
  EXPECT_TRUE(holds_record(signin::read_shared_record(id_, signin::VaultWait::Moment)));

  const std::string owner = signin_test::run_shell(
      "gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus --method "
      "org.freedesktop.DBus.GetConnectionUnixProcessID org.freedesktop.secrets");
  // gdbus prints a tuple such as "(uint32 1234,)". The first space is at 7, so the text from 8 on
  // is "1234,)", and stol reads 1234 and stops at the comma.
  const pid_t keyring = static_cast<pid_t>(std::stol(owner.substr(owner.find(' ') + 1)));
  // The signal below must go to one process: kill takes 0 and negative numbers as groups of
  // processes, and 1 is the init process.
  ASSERT_GT(keyring, 1) << owner;
  // A stopped process keeps its name on the bus, so calls are still delivered to it but get no
  // answer. This differs from a missing service, which fails at once.
  ASSERT_EQ(::kill(keyring, SIGSTOP), 0);
  const auto start = std::chrono::steady_clock::now();
  // No ASSERT stands between the stop and the SIGCONT below, so a failed check can't leave the
  // keyring stopped for the tests that follow.
  const auto read = signin::read_shared_record(id_, signin::VaultWait::Moment);
  const auto waited = std::chrono::steady_clock::now() - start;
  ::kill(keyring, SIGCONT);
  ASSERT_FALSE(read.ok());
  EXPECT_LT(waited, std::chrono::milliseconds(700));
  // After the keyring goes on, a normal read finds the record again, so giving up earlier did no
  // lasting harm.
  EXPECT_TRUE(holds_record(signin::read_shared_record(id_)));
}

// Runs on its own keyring session: the collection stays locked afterwards.
TEST(LockedVault, collection_that_cannot_be_unlocked_is_a_vault_error) {
  // The item has to be made while the collection is still unlocked. It makes sure that the reads
  // below fail because of the lock and not for want of an entry.
  SecretServiceProbe probe;
  probe.create_item(signin_attributes(), "kept", record_json("u", "token-0123456789abcdef"));
  probe.lock_default_collection();
  // Locking could also end without effect, and then the failures expected below would not come
  // from a locked collection.
  ASSERT_TRUE(probe.default_collection_locked());
  // Reads and changes never ask the person: a locked collection is a vault error at once.
  const auto id = signin::vault_identity();
  // The lock must show as an error, not as an empty vault, or a caller would take the person for
  // signed out while the record is still there.
  EXPECT_TRUE(!(signin::read_shared_record(id)).ok());
  EXPECT_TRUE(!(signin::read_shared_record(id, signin::VaultWait::Moment)).ok());
  EXPECT_FALSE(signin::store_shared_record(id, record_json("u", "other-0123456789abcdef")).ok());
  EXPECT_FALSE(signin::delete_shared_record(id).ok());
  // No prompter runs in the test session: the keyring answers the unlock prompt as dismissed.
  EXPECT_FALSE(signin::unlock_shared_vault(id).ok());
  // The keyring is still there and still answers.
  EXPECT_TRUE(probe.default_collection_locked());
}

}  // namespace
