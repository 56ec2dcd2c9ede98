/*
 * Checks decode_lenient_base64 against fixed inputs, random round trips and a limit on reserved
 * memory. The helper decoded() turns its optional byte vector into an optional string, so a
 * refused input (nullopt) stays distinct from an input that decodes to nothing (an empty string).
 */
#include "commands/base64.h"

#include "update_test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

namespace shell {
namespace {

std::optional<std::string> decoded(std::string_view text) {
  auto bytes = decode_lenient_base64(text);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

TEST(Base64, DecodesLenientlyAndRejectsForeignBytes) {
  const struct {
    std::string_view text;
    std::optional<std::string> expected;
  } cases[] = {
      {"SGVs bG8=\n", "Hello"},
      {"SGVsbG8", "Hello"},
      {"SGVs-bG8", std::nullopt},
      {"SGVs_bG8", std::nullopt},
      {"QQ", "A"},
      {"QQ==", "A"},
      {"QQ=garbage", "A"},
      {"QQ=-_\x01\xff", "A"},  // nothing after the first '=' is looked at
      {"Q", ""},
      {"", ""},
      {"=", ""},
      {"=SGVs", ""},
      {"S\tG\rV\ns bG8", "Hello"},
      {"  \n\t", ""},
      {"SGVsbG8\v", std::nullopt},  // vertical tab is not skipped
      {"SGVsbG8\f", std::nullopt},
      {std::string_view("SGVs\0bG8", 8), std::nullopt},
      {"SGVs\xc3\xa9", std::nullopt},  // non-ASCII
      {"+/+/", std::string("\xfb\xff\xbf")},
      {"AAAA", std::string(3, '\0')},
      {"QUJD", "ABC"},
      {"QUJDRA", "ABCD"},
      {"QUJDRA=", "ABCD"},
      {"QUJDRA==QUJD", "ABCD"},
      {"QUJDRE", "ABCD"},  // the leftover bits are dropped unchecked
  };
  // Space, tab, CR and LF are skipped, while other bytes outside the alphabet refuse the whole
  // text, unless an '=' has already ended the reading. A lone final character carries six bits,
  // too few for a byte, so "Q" gives "" and not an error.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(decoded(c.text), c.expected);
  }
}

TEST(Base64, RoundTripsEveryLengthAndLineBreaking) {
  // The fixed seed gives the same bytes on each run, so a failing length can be reproduced.
  std::mt19937 random(7);
  for (size_t length = 0; length < 200; ++length) {
    std::string bytes(length, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    const std::string encoded = testing_support::base64(bytes);
    EXPECT_EQ(decoded(encoded), bytes) << length;
    std::string wrapped;
    // Lines of 76 characters ending in CR LF put breaks inside the data as well as at its end.
    for (size_t i = 0; i < encoded.size(); i += 76) wrapped += encoded.substr(i, 76) + "\r\n";
    EXPECT_EQ(decoded(wrapped), bytes) << length;
  }
}

TEST(Base64, ReservesThreeQuartersPlusThree) {
  std::vector<uint8_t> out;
  const std::string text(4000, 'A');
  ASSERT_TRUE(decode_lenient_base64(text, out));
  // 4000 characters carry 4000 * 3 / 4 = 3000 bytes; the capacity may exceed that by three at
  // most.
  EXPECT_EQ(out.size(), 3000u);
  EXPECT_LE(out.capacity(), 3003u);
}

}  // namespace
}  // namespace shell
