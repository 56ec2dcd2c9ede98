/*
 * These tests check the switch that turns shared sign-in off, and the texts logged for each start
 * reason. One table of values drives a parameterised test, which asks the plain rule first and
 * then the function that reads the environment, so both must give the same answer. A separate test
 * changes the variable between calls to show that no earlier answer is kept.
 */
#include "src/signin/startup.h"
#include "signin_test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace {

struct SwitchCase {
  const char* name;
  std::optional<std::string> value;  // none: VESKO_SHARED_SIGNIN unset
  bool enabled;
};

// GoogleTest finds this through the namespace of SwitchCase and prints the case's name instead of
// its raw bytes.
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class SharedSigninSwitch : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SharedSigninSwitch, IsOffOnlyForATrimmedZero) {
  const auto& c = GetParam();
  // An unset variable is passed as a null pointer, just as getenv reports it, and counts as
  // enabled.
  EXPECT_EQ(shell::shared_signin_enabled_for(c.value ? c.value->c_str() : nullptr), c.enabled);
  signin_test::ScopedEnv env("VESKO_SHARED_SIGNIN", c.value);
  EXPECT_EQ(shell::shared_signin_enabled(), c.enabled);
}

// Only a single 0 left after trimming switches the feature off: "\n0\n" becomes "0" and is off,
// while "00", "0.0" and "false" stay on. The names become part of the test names, so they must be
// unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Values, SharedSigninSwitch,
    ::testing::Values(SwitchCase{"unset", std::nullopt, true},                      //
                      SwitchCase{"zero", "0", false},                               //
                      SwitchCase{"zero_between_blanks", " 0 ", false},              //
                      SwitchCase{"zero_between_line_feeds", "\n0\n", false},        //
                      SwitchCase{"zero_after_tab_and_cr", "\t\r0", false},          //
                      SwitchCase{"zero_in_no_break_spaces", "\xC2\xA0" "0\xE3\x80\x80", false},
                      SwitchCase{"zero_after_zero_width_space", "\xE2\x80\x8B" "0", true},  // not White_Space
                      SwitchCase{"empty", "", true},                                //
                      SwitchCase{"blanks_only", "   ", true},                       //
                      SwitchCase{"double_zero", "00", true},                        //
                      SwitchCase{"zero_point_zero", "0.0", true},                   //
                      SwitchCase{"false", "false", true},                           //
                      SwitchCase{"off", "off", true},                               //
                      SwitchCase{"one", "1", true},                                 //
                      SwitchCase{"zero_with_invalid_utf8", "0\xFF", true},          //
                      SwitchCase{"invalid_utf8_blank_around_zero", "\xFF 0", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SharedSigninSwitch, IsReadAfreshAtEachCall) {
  // Also restores the variable at the end, whatever the direct setenv and unsetenv calls below
  // have done to it.
  signin_test::ScopedEnv off("VESKO_SHARED_SIGNIN", "0");
  EXPECT_FALSE(shell::shared_signin_enabled());
  ::setenv("VESKO_SHARED_SIGNIN", "1", 1);
  EXPECT_TRUE(shell::shared_signin_enabled());
  ::unsetenv("VESKO_SHARED_SIGNIN");
  EXPECT_TRUE(shell::shared_signin_enabled());
}

TEST(StartReason, TextsAreTheLoggedCodes) {
  const std::pair<shell::StartReason, std::string> cases[] = {
      {shell::StartReason::NoRecord, "no-record"}, {shell::StartReason::Refused, "refused"},
      {shell::StartReason::Offline, "offline"},    {shell::StartReason::Busy, "busy"},
      {shell::StartReason::NoVault, "no-vault"},
  };
  // The busy text appears between parentheses in the start-up log line, so these codes must stay
  // as they are.
  for (const auto& [reason, text] : cases) EXPECT_EQ(shell::start_reason_text(reason), text);
}

}  // namespace
