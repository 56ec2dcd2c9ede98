/*
 * These tests check the two UTF-8 helpers, one that validates bytes and one that trims Unicode
 * white space from both ends.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::string_view_literals;

TEST(Utf8, validity) {
  struct Case {
    std::string_view bytes;
    bool valid;
  };
  // The sv suffix keeps the full length of each literal, so the case with a NUL inside is checked
  // to its end and not cut at the NUL.
  const std::vector<Case> cases = {
      {""sv, true},
      {"plain ascii"sv, true},
      {"nul \0 inside"sv, true},
      {"\u00e9\u4e2d\U0001f600"sv, true},
      {"\xc3"sv, false},              // cut short
      {"\xc0\xaf"sv, false},          // overlong
      {"\xe0\x80\xaf"sv, false},      // overlong
      {"\xed\xa0\x80"sv, false},      // surrogate
      {"\xf4\x90\x80\x80"sv, false},  // above U+10FFFF
      {"\xff"sv, false},
      {"\x80"sv, false},
  };
  for (const auto& c : cases) EXPECT_EQ(base::is_valid_utf8(c.bytes), c.valid) << c.bytes;
}

TEST(Utf8, trims_unicode_white_space_only) {
  struct Case {
    std::string_view in, out;
  };
  // Trimming does not need valid UTF-8: in the last case the spaces go and the bad byte stays.
  // Space inside the text is kept, as in "a b".
  const std::vector<Case> cases = {
      {"  a b  "sv, "a b"sv},
      {"\t\n\v\f\r a \u0085"sv, "a"sv},
      {"\u00a0\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000x\u3000"sv, "x"sv},
      {"\u200bx\u200b"sv, "\u200bx\u200b"sv},  // zero width space is not White_Space
      {"\ufeffx"sv, "\ufeffx"sv},
      {"   "sv, ""sv},
      {""sv, ""sv},
      {"x\xe3\x80"sv, "x\xe3\x80"sv},  // a cut-off ideographic space is no space
      {" \xff "sv, "\xff"sv},
  };
  for (const auto& c : cases) EXPECT_EQ(base::trim_unicode_space(c.in), c.out) << c.in;
}

}  // namespace
