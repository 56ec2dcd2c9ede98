/*
 * These tests pin down which sign-in records can be made and how they are written as JSON and read
 * back. The first group feeds user ids and tokens to new_shared_record, which gives an empty
 * optional when a rule is broken. The second compares shared_record_json with exact text and
 * passes that text to the two parsers, so writer and readers must agree on names, order and
 * escapes. The last test fixes the service and user names under which the vault entry is found.
 */
#include "record.h"
#include "signin_dir.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Exactly 16 characters, the shortest token accepted, so a case that uses it can only fail because
// of its user id.
const std::string kToken16 = "abcdefghijklmnop";

TEST(SharedRecord, user_id_rule) {
  struct Case {
    std::string user_id;
    bool accepted;
  };
  // Ids have 1 to 64 characters, each an ASCII letter, a digit, '-' or '_'. The last case passes
  // its length of 4, because without it the string would end at the NUL and become the valid id
  // "us".
  const std::vector<Case> cases = {
      {"u", true},
      {"user-1_ABC", true},
      {std::string(64, 'a'), true},
      {std::string(65, 'a'), false},
      {"", false},
      {"user.name", false},
      {"user name", false},
      {" user", false},
      {"us\xc3\xa9r", false},
      {"user@x", false},
      {std::string("us\0r", 4), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(signin::new_shared_record(c.user_id, kToken16).has_value(), c.accepted) << c.user_id;
  }
}

TEST(SharedRecord, refresh_token_rule) {
  struct Case {
    std::string token;
    bool accepted;
  };
  // Lengths 16 and 4096 are the inclusive limits. The bad-character cases are all at least 16
  // long, so the character and not the length must be what refuses them.
  const std::vector<Case> cases = {
      {std::string(15, 'a'), false},
      {std::string(16, 'a'), true},
      {std::string(4096, 'Z'), true},
      {std::string(4097, 'Z'), false},
      {"~./+=-_0123456789", true},
      {"abcdefghijklmno p", false},
      {"abcdefghijklmno%", false},
      {"abcdefghijklmno,", false},
      {"abcdefghijklmno\xc3\xa9", false},
      {"abcdefghijklmnop\n", false},
      {"abcdefghijklmno\"", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(signin::new_shared_record("user", c.token).has_value(), c.accepted) << c.token;
  }
}

TEST(SharedRecord, token_characters) {
  EXPECT_TRUE(signin::is_token_text("AZaz09+-./=_~"));
  // The character check alone accepts empty text; the minimum length is enforced separately, as
  // the "" case above shows.
  EXPECT_TRUE(signin::is_token_text(""));
  for (const char c : std::string(" !\"#$%&'()*,:;<>?@[\\]^`{|}\t\x7f\x80\xff")) {
    EXPECT_FALSE(signin::is_token_text(std::string(1, c))) << static_cast<int>(static_cast<unsigned char>(c));
  }
}

TEST(SharedRecord, made_with_version_1_and_the_current_time) {
  const int64_t before = signin::now_millis();
  const auto record = signin::new_shared_record("user-7", kToken16);
  const int64_t after = signin::now_millis();
  // Stops the test here if there is no record, since the lines below dereference the optional.
  ASSERT_TRUE(record);
  EXPECT_EQ(record->v, 1);
  EXPECT_EQ(record->user_id, "user-7");
  EXPECT_EQ(record->refresh_token, kToken16);
  EXPECT_GE(record->updated_at, before);
  EXPECT_LE(record->updated_at, after);
}

TEST(SharedRecord, json_text_is_compact_in_field_order) {
  const signin::SharedRecord record{1, "user_1-x", "abc/def+ghi=jkl~.-_", 1700000000123};
  EXPECT_EQ(signin::shared_record_json(record),
            R"({"v":1,"user_id":"user_1-x","refresh_token":"abc/def+ghi=jkl~.-_","updated_at":1700000000123})");
  const signin::SharedRecord negative{1, "u", kToken16, -5};
  EXPECT_EQ(signin::shared_record_json(negative),
            R"({"v":1,"user_id":"u","refresh_token":"abcdefghijklmnop","updated_at":-5})");
}

TEST(SharedRecord, json_text_escapes_what_json_needs) {
  // Never made by new_shared_record, but the writer cannot fail on any record.
  const signin::SharedRecord odd{7, "a\"b\\c\n\x01", "t\te", 0};
  // In the raw string a backslash stays a backslash, so \n here is the two characters JSON needs
  // and not a line feed.
  EXPECT_EQ(signin::shared_record_json(odd),
            R"({"v":7,"user_id":"a\"b\\c\n\u0001","refresh_token":"t\te","updated_at":0})");
  const auto back = signin::parse_shared_record_fields(signin::shared_record_json(odd));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->user_id, odd.user_id);
  EXPECT_EQ(back->refresh_token, odd.refresh_token);
}

TEST(SharedRecord, written_text_reads_back_the_same) {
  // Both fields are at their maximum length, so this also shows that the reader accepts the
  // largest record that can be made.
  const auto record = signin::new_shared_record(std::string(64, 'q'), std::string(4096, '~'));
  ASSERT_TRUE(record);
  const auto back = signin::parse_shared_record(signin::shared_record_json(*record));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->v, record->v);
  EXPECT_EQ(back->user_id, record->user_id);
  EXPECT_EQ(back->refresh_token, record->refresh_token);
  EXPECT_EQ(back->updated_at, record->updated_at);
}

TEST(VaultIdentity, is_fixed) {
  const auto id = signin::vault_identity();
  EXPECT_EQ(id.service, "ir.vesko.desktop.signin");
  EXPECT_EQ(id.user, "shared");
}

}  // namespace
