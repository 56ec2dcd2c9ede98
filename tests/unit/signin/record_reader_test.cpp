#include "record.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::string_literals;

constexpr const char* kUser = "user-1";
constexpr const char* kToken = "abcdefghijklmnop";

struct ReadCase {
  std::string text;
  bool is_record;
};

void expect_reads(const std::vector<ReadCase>& cases) {
  for (const auto& c : cases) {
    const auto record = signin::parse_shared_record(c.text);
    EXPECT_EQ(record.has_value(), c.is_record) << c.text;
    if (record && c.is_record) {
      EXPECT_EQ(record->v, 1);
      EXPECT_EQ(record->user_id, kUser) << c.text;
      EXPECT_EQ(record->refresh_token, kToken) << c.text;
      EXPECT_EQ(record->updated_at, 42) << c.text;
    }
  }
}

TEST(RecordReader, objects_in_any_order_with_extra_members) {
  expect_reads({
      {R"({"v":1,"user_id":"user-1","refresh_token":"abcdefghijklmnop","updated_at":42})", true},
      {R"({"updated_at":42,"refresh_token":"abcdefghijklmnop","user_id":"user-1","v":1})", true},
      {R"({"user_id":"user-1","updated_at":42,"v":1,"refresh_token":"abcdefghijklmnop"})", true},
      {"\n\t\r {\"v\" : 1 , \"user_id\" : \"user-1\",\"refresh_token\":\"abcdefghijklmnop\",\"updated_at\":42} \n",
       true},
      {R"({"x":null,"v":1,"user_id":"user-1","refresh_token":"abcdefghijklmnop","updated_at":42,"y":[1,{"v":2}]})",
       true},
      {R"({"v":1,"extra":{"v":9,"user_id":5,"deep":[[[{"updated_at":"x"}]]]},"user_id":"user-1",)"
       R"("refresh_token":"abcdefghijklmnop","updated_at":42,"extra":true,"extra":1.5})",
       true},
      // Escapes are decoded, in keys as in values.
      {R"({"\u0076":1,"user\u005fid":"user\u002d1","refresh_token":"abcdefghijklmno\u0070","updated_at":42})", true},
      // The key match is exact.
      {R"({"V":1,"v":1,"user_id":"user-1","refresh_token":"abcdefghijklmnop","updated_at":42,"v ":3})", true},
  });
}

TEST(RecordReader, object_with_a_member_twice_or_missing_is_none) {
  expect_reads({
      {R"({"v":1,"v":1,"user_id":"user-1","refresh_token":"abcdefghijklmnop","updated_at":42})", false},
      {R"({"v":1,"user_id":"user-1","refresh_token":"abcdefghijklmnop","updated_at":42,"updated_at":42})", false},
      {R"({"v":1,"user_id":"user-1","user_id":"user-1","refresh_token":"abcdefghijklmnop","updated_at":42})", false},
      {R"({"v":1,"user_id":"user-1","refresh_token":"abcdefghijklmnop"})", false},
      {R"({"user_id":"user-1","refresh_token":"abcdefghijklmnop","updated_at":42})", false},
      {R"({})", false},
  });
}

TEST(RecordReader, values_of_the_wrong_type_or_range_are_none) {
  expect_reads({
      {R"({"v":2,"user_id":"user-1","refresh_token":"abcdefghijklmnop","updated_at":42})", false},
      {R"({"v":0,"user_id":"user-1","refresh_token":"abcdefghijklmnop","updated_at":42})", false},
      {R"({"v":256,"user_id":"user-1","refresh_token":"abcdefghijklmnop","updated_at":42})", false},
      {R"({"v":-1,"user_id":"user-1","refresh_token":"abcdefghijklmnop","updated_at":42})", false},
      {R"({"v":1.0,"user_id":"user-1","refresh_token":"abcdefghijklmnop","updated_at":42})", false},
      {R"({"v":"1","user_id":"user-1","refresh_token":"abcdefghijklmnop","updated_at":42})", false},
      {R"({"v":true,"user_id":"user-1","refresh_token":"abcdefghijklmnop","updated_at":42})", false},
      {R"({"v":1,"user_id":null,"refresh_token":"abcdefghijklmnop","updated_at":42})", false},
      {R"({"v":1,"user_id":7,"refresh_token":"abcdefghijklmnop","updated_at":42})", false},
      {R"({"v":1,"user_id":["user-1"],"refresh_token":"abcdefghijklmnop","updated_at":42})", false},
      {R"({"v":1,"user_id":"user-1","refresh_token":{},"updated_at":42})", false},
      {R"({"v":1,"user_id":"user-1","refresh_token":"abcdefghijklmnop","updated_at":42.5})", false},
      {R"({"v":1,"user_id":"user-1","refresh_token":"abcdefghijklmnop","updated_at":4.2e1})", false},
      {R"({"v":1,"user_id":"user-1","refresh_token":"abcdefghijklmnop","updated_at":"42"})", false},
      {R"({"v":1,"user_id":"user-1","refresh_token":"abcdefghijklmnop","updated_at":null})", false},
      {R"({"v":1,"user_id":"user-1","refresh_token":"abcdefghijklmnop","updated_at":9223372036854775808})", false},
      // Field rules after the parse.
      {R"({"v":1,"user_id":"user.1","refresh_token":"abcdefghijklmnop","updated_at":42})", false},
      {R"({"v":1,"user_id":"","refresh_token":"abcdefghijklmnop","updated_at":42})", false},
      {R"({"v":1,"user_id":"user-1","refresh_token":"abcdefghijklmno","updated_at":42})", false},
      {R"({"v":1,"user_id":"user-1","refresh_token":"abcdefghijklmno%","updated_at":42})", false},
  });
}

TEST(RecordReader, updated_at_takes_the_whole_signed_range) {
  const auto low = signin::parse_shared_record(
      R"({"v":1,"user_id":"u","refresh_token":"abcdefghijklmnop","updated_at":-9223372036854775808})");
  ASSERT_TRUE(low);
  EXPECT_EQ(low->updated_at, INT64_MIN);
  const auto high = signin::parse_shared_record(
      R"({"v":1,"user_id":"u","refresh_token":"abcdefghijklmnop","updated_at":9223372036854775807})");
  ASSERT_TRUE(high);
  EXPECT_EQ(high->updated_at, INT64_MAX);
  EXPECT_FALSE(signin::parse_shared_record(
      R"({"v":1,"user_id":"u","refresh_token":"abcdefghijklmnop","updated_at":-9223372036854775809})"));
}

TEST(RecordReader, arrays_of_exactly_four_in_field_order) {
  expect_reads({
      {R"([1,"user-1","abcdefghijklmnop",42])", true},
      {" [ 1 , \"user-1\" , \"abcdefghijklmnop\" , 42 ]\n", true},
      {R"([1,"user-1","abcdefghijklmnop"])", false},
      {R"([1,"user-1","abcdefghijklmnop",42,5])", false},
      {R"([1,"user-1","abcdefghijklmnop",42,[]])", false},
      {R"(["user-1",1,"abcdefghijklmnop",42])", false},
      {R"([1,"user-1","abcdefghijklmnop",[42]])", false},
      {R"([1,"user-1","abcdefghijklmnop",{}])", false},
      {R"([2,"user-1","abcdefghijklmnop",42])", false},
      {R"([])", false},
      {R"([[1,"user-1","abcdefghijklmnop",42]])", false},
  });
}

TEST(RecordReader, anything_but_one_object_or_array_is_none) {
  expect_reads({
      {R"({"v":1,"user_id":"user-1","refresh_token":"abcdefghijklmnop","updated_at":42} {})", false},
      {R"({"v":1,"user_id":"user-1","refresh_token":"abcdefghijklmnop","updated_at":42}x)", false},
      {R"({"v":1,"user_id":"user-1","refresh_token":"abcdefghijklmnop","updated_at":42},)", false},
      {R"([1,"user-1","abcdefghijklmnop",42] [1])", false},
      {R"({"v":1,"user_id":"user-1","refresh_token":"abcdefghijklmnop","updated_at":42)", false},
      {R"({"v":1,"user_id":"user-1","refresh_token":"abcdefghijklmnop","updated_at":42,})", false},
      {R"({'v':1,"user_id":"user-1","refresh_token":"abcdefghijklmnop","updated_at":42})", false},
      {"/*c*/{\"v\":1,\"user_id\":\"user-1\",\"refresh_token\":\"abcdefghijklmnop\",\"updated_at\":42}", false},
      {"\xef\xbb\xbf{\"v\":1,\"user_id\":\"user-1\",\"refresh_token\":\"abcdefghijklmnop\",\"updated_at\":42}", false},
      {"\f{\"v\":1,\"user_id\":\"user-1\",\"refresh_token\":\"abcdefghijklmnop\",\"updated_at\":42}", false},
      {"\"a string\"", false},
      {"42", false},
      {"null", false},
      {"true", false},
      {"", false},
      {"   ", false},
      {"{\"v\":1,\"user_id\":\"user-1\",\"refresh_token\":\"abcdefghijklmnop\",\"updated_at\":42}\0"s, false},
      {"{\"v\":1,\"user_id\":\"us\xff\",\"refresh_token\":\"abcdefghijklmnop\",\"updated_at\":42}", false},
  });
}

TEST(RecordReader, fields_reader_keeps_any_version_and_text) {
  const auto record = signin::parse_shared_record_fields(R"({"v":255,"user_id":"","refresh_token":"x","updated_at":-1})");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->v, 255);
  EXPECT_EQ(record->user_id, "");
  EXPECT_EQ(record->refresh_token, "x");
  EXPECT_EQ(record->updated_at, -1);
}

TEST(RecordReader, deep_nesting_in_a_skipped_member_does_not_break_the_reader) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string text = R"({"x":)" + deep + R"(,"v":1,"user_id":"user-1","refresh_token":"abcdefghijklmnop","updated_at":42})";
  EXPECT_TRUE(signin::parse_shared_record(text));
}

}  // namespace
