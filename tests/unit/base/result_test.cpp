/*
 * Checks base::Result and the TRY macro through small digit parsers that fail in known ways. The
 * helpers build on one another: parse_digit makes the errors, and the functions above it pass them
 * up with TRY, so a test can see which failure arrived and in what form. Further cases use
 * move-only types and an error type that differs between caller and callee.
 */
#include "base/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>

namespace {

enum class ParseError { Empty, NotANumber };

// Accepts exactly one character from '0' to '9': "7" gives '7' - '0' = 7, while "22" is
// NotANumber. Empty text is tested first to get its own error, and the size test comes before
// text[0] is read.
base::Result<int, ParseError> parse_digit(std::string_view text) {
  if (text.empty()) return base::fail(ParseError::Empty);
  if (text.size() != 1 || text[0] < '0' || text[0] > '9') return base::fail(ParseError::NotANumber);
  return text[0] - '0';
}

// Two digits through TRY: the first failure is passed up unchanged.
base::Result<int, ParseError> parse_two(std::string_view a, std::string_view b) {
  // On failure TRY returns from parse_two itself, so b is not looked at: ("x", "") gives
  // NotANumber, not Empty.
  const int tens = TRY(parse_digit(a));
  const int ones = TRY(parse_digit(b));
  return tens * 10 + ones;
}

// Drops the digit and keeps only the verdict; the empty braces build the success state of a void
// result.
base::Result<void, ParseError> check_digit(std::string_view text) {
  TRY(parse_digit(text));
  return {};
}

// Here TRY is applied to void results, which have no value to yield.
base::Result<void, ParseError> check_both(std::string_view a, std::string_view b) {
  TRY(check_digit(a));
  TRY(check_digit(b));
  return {};
}

TEST(Result, HoldsAValueOrAnError) {
  const auto good = parse_digit("7");
  ASSERT_TRUE(good.ok());
  EXPECT_TRUE(static_cast<bool>(good));
  EXPECT_EQ(good.value(), 7);
  EXPECT_EQ(*good, 7);
  EXPECT_THROW((void)good.error(), std::bad_variant_access);

  const auto bad = parse_digit("x");
  ASSERT_FALSE(bad.ok());
  EXPECT_FALSE(static_cast<bool>(bad));
  EXPECT_EQ(bad.error(), ParseError::NotANumber);
  EXPECT_THROW((void)bad.value(), std::bad_variant_access);
}

// With string on both sides the type can't tell success from failure; only the base::fail wrapper
// marks the error.
TEST(Result, TellsValueFromErrorOfTheSameType) {
  using Text = base::Result<std::string, std::string>;
  const Text value = std::string("done");
  const Text error = base::fail(std::string("failed"));
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(value.value(), "done");
  ASSERT_FALSE(error.ok());
  EXPECT_EQ(error.error(), "failed");
  EXPECT_EQ(value->size(), 4u);
}

TEST(Result, VoidIsSuccessOnlyWhenNoErrorWasGiven) {
  const base::Result<void, ParseError> done;
  EXPECT_TRUE(done.ok());
  const base::Result<void, ParseError> failed = base::fail(ParseError::Empty);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), ParseError::Empty);
}

TEST(Try, PassesTheFirstErrorUpOrGivesTheValue) {
  const struct {
    const char* a;
    const char* b;
    // The alternative held says what the row expects: an int for success, a ParseError for
    // failure.
    std::variant<int, ParseError> expected;
  } cases[] = {
      {"4", "2", 42},
      {"", "2", ParseError::Empty},
      {"x", "", ParseError::NotANumber},  // the first failure wins
      {"4", "", ParseError::Empty},
      {"4", "22", ParseError::NotANumber},
  };
  // Each row runs through both the value and the void chain, which must stop at the same error.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + "|" + c.b);
    const auto two = parse_two(c.a, c.b);
    const auto both = check_both(c.a, c.b);
    if (const int* number = std::get_if<int>(&c.expected)) {
      ASSERT_TRUE(two.ok());
      EXPECT_EQ(two.value(), *number);
      EXPECT_TRUE(both.ok());
    } else {
      ASSERT_FALSE(two.ok());
      EXPECT_EQ(two.error(), std::get<ParseError>(c.expected));
      ASSERT_FALSE(both.ok());
      EXPECT_EQ(both.error(), std::get<ParseError>(c.expected));
    }
  }
}

// A move-only value and error pass through TRY without a copy.
base::Result<std::unique_ptr<int>, std::unique_ptr<std::string>> boxed(bool good) {
  if (good) return std::make_unique<int>(5);
  return base::fail(std::make_unique<std::string>("no box"));
}

// The value type changes from a pointer to an int while the error type stays, so a failure has to
// be moved into a different Result type. On success 5 + 1 gives 6.
base::Result<int, std::unique_ptr<std::string>> unboxed(bool good) {
  std::unique_ptr<int> box = TRY(boxed(good));
  return *box + 1;
}

TEST(Try, MovesValuesAndErrorsThatCannotBeCopied) {
  const auto good = unboxed(true);
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(good.value(), 6);
  // Not const, unlike good, because release_error hands the owned string over to the caller.
  auto bad = unboxed(false);
  ASSERT_FALSE(bad.ok());
  const std::unique_ptr<std::string> error = bad.release_error();
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(*error, "no box");
}

// An error converts on the way up when the caller's error type is made from it.
struct Report {
  Report(ParseError e) : text(e == ParseError::Empty ? "empty" : "not a number") {}
  std::string text;
};

// On failure the function returns before the addition, and Report's implicit constructor turns the
// ParseError into text. "3" gives 3 + 100 = 103.
base::Result<int, Report> digit_or_report(std::string_view text) { return TRY(parse_digit(text)) + 100; }

TEST(Try, ConvertsTheErrorToTheCallersType) {
  EXPECT_EQ(digit_or_report("3").value(), 103);
  EXPECT_EQ(digit_or_report("").error().text, "empty");
  EXPECT_EQ(digit_or_report("?").error().text, "not a number");
}

}  // namespace
