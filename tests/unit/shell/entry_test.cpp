/*
 * Checks the decisions made at start-up: which mode the arguments select, which WebKit environment
 * defaults are applied, and which address the panel opens. The argument tests are tables of inputs
 * and expected results. The environment tests share a fixture that removes the WebKit variables
 * first and puts the old values back, since those belong to the whole process.
 */
#include "entry.h"
#include "panel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace shell {
namespace {

CliMode mode_of(std::vector<std::string_view> args) { return select_cli_mode(args); }

// A flag counts at any position, the first argument included, but must match as a whole and in the
// same case. When both flags are given the sign-in state wins, whichever comes first.
TEST(SelectCliMode, FindsWholeFlagsAnywhere) {
  const struct {
    std::vector<std::string_view> args;
    CliMode expected;
  } cases[] = {
      {{"vesko-satellites"}, CliMode::Shell},
      {{}, CliMode::Shell},
      {{"vesko-satellites", "--vesko-signin-state"}, CliMode::SigninState},
      {{"vesko-satellites", "--vesko-signout"}, CliMode::Signout},
      {{"--vesko-signin-state"}, CliMode::SigninState},  // the program name itself
      {{"--vesko-signout"}, CliMode::Signout},
      {{"x", "--vesko-signout", "--vesko-signin-state"}, CliMode::SigninState},
      {{"x", "--vesko-signin-state", "--vesko-signout"}, CliMode::SigninState},
      {{"x", "https://app.vesko.test/app/satellites", "--vesko-signout"}, CliMode::Signout},
      {{"x", "a", "b", "c", "--vesko-signin-state", "d"}, CliMode::SigninState},
      {{"x", "--VESKO-SIGNOUT"}, CliMode::Shell},
      {{"x", "--vesko-signout=1"}, CliMode::Shell},
      {{"x", "--vesko-signout "}, CliMode::Shell},
      {{"x", " --vesko-signout"}, CliMode::Shell},
      {{"x", "--vesko-signin-states"}, CliMode::Shell},
      {{"x", "--vesko-signin"}, CliMode::Shell},
      {{"x", "-vesko-signout"}, CliMode::Shell},
      {{"x", std::string_view("--vesko-signout\0", 16)}, CliMode::Shell},
  };
  for (const auto& c : cases) {
    std::string trace;
    // Brackets around each argument make stray spaces visible in a failure, as in
    // "[x][--vesko-signout ]".
    for (auto a : c.args) trace += "[" + std::string(a) + "]";
    SCOPED_TRACE(trace);
    EXPECT_EQ(mode_of(c.args), c.expected);
  }
}

// Starts each test with the variables of kWebkitEnvDefaults unset and restores them afterwards.
// saved_ is filled in the order of that list, so the same index finds the name again.
class WebkitEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::string_view name : kWebkitEnvDefaults) {
      // getenv needs a terminated string and a string_view does not promise one, hence the
      // temporary std::string.
      const char* value = std::getenv(std::string(name).c_str());
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(std::string(name).c_str());
    }
  }
  void TearDown() override {
    for (size_t i = 0; i < saved_.size(); ++i) {
      const std::string name(kWebkitEnvDefaults[i]);
      if (saved_[i]) {
        setenv(name.c_str(), saved_[i]->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  // Keeps an unset variable (nullopt) apart from one set to "", a difference the tests below
  // depend on.
  static std::optional<std::string> get(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }

 private:
  std::vector<std::optional<std::string>> saved_;
};

TEST_F(WebkitEnv, SetsOnlyAbsentVariables) {
  // An empty value counts as present, so it must survive while the absent variable becomes "1".
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "", 1);
  EXPECT_TRUE(apply_webkit_env_defaults().ok());
  EXPECT_EQ(get("WEBKIT_DISABLE_DMABUF_RENDERER"), "1");
  EXPECT_EQ(get("WEBKIT_DISABLE_COMPOSITING_MODE"), "");
}

TEST_F(WebkitEnv, KeepsPresentValues) {
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "0", 1);
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "yes", 1);
  EXPECT_TRUE(apply_webkit_env_defaults().ok());
  EXPECT_EQ(get("WEBKIT_DISABLE_DMABUF_RENDERER"), "0");
  EXPECT_EQ(get("WEBKIT_DISABLE_COMPOSITING_MODE"), "yes");
}

TEST_F(WebkitEnv, SetsBothWhenBothAreAbsent) {
  EXPECT_TRUE(apply_webkit_env_defaults().ok());
  EXPECT_EQ(get("WEBKIT_DISABLE_DMABUF_RENDERER"), "1");
  EXPECT_EQ(get("WEBKIT_DISABLE_COMPOSITING_MODE"), "1");
}

TEST_F(WebkitEnv, SetEnvDefaultReplacesAndReportsFailures) {
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "0", 1);
  // Unlike apply_webkit_env_defaults, which keeps a present "0", this function overwrites it with
  // "1". The check for presence therefore has to happen before it is called.
  EXPECT_TRUE(set_env_default("WEBKIT_DISABLE_DMABUF_RENDERER").ok());
  EXPECT_EQ(get("WEBKIT_DISABLE_DMABUF_RENDERER"), "1");

  // A name with '=' cannot be set; the diagnostic names the variable, the value and the error.
  const auto set = set_env_default("BAD=NAME");
  ASSERT_FALSE(set.ok());
  const std::string& failure = set.error();
  EXPECT_NE(failure.find("BAD=NAME"), std::string::npos) << failure;
  EXPECT_NE(failure.find("\"1\""), std::string::npos) << failure;
  // The system's text for EINVAL, the error setenv gives for a name containing '='.
  EXPECT_NE(failure.find("Invalid argument"), std::string::npos) << failure;
}

TEST(ChoosePanelAddress, AcceptsHttpsOnThePanelHostAsTyped) {
  const std::string panel = default_panel_url();
  // The rows below rest on these two values, so a changed default stops the test here instead of
  // failing row by row.
  ASSERT_EQ(panel, "https://app.vesko.test/app/satellites?standalone=1&sv=1.0.0.12");
  ASSERT_EQ(panel_host(), "app.vesko.test");
  // Only the argument right after the program name is considered: "extra" followed by a good
  // address still gives the default. An accepted address comes back unchanged, capitals included,
  // although the host is compared without regard to case. Port and user information play no part
  // in the comparison. In the backslash row the panel host appears after the '@', yet the address
  // must be refused.
  const struct {
    std::vector<std::string_view> args;
    std::string expected;
  } cases[] = {
      {{"x"}, panel},
      {{}, panel},
      {{"x", "https://app.vesko.test/app/other?x=1#f"}, "https://app.vesko.test/app/other?x=1#f"},
      {{"x", "https://APP.Vesko.TEST/app/satellites"}, "https://APP.Vesko.TEST/app/satellites"},
      {{"x", "https://app.vesko.test:8443/p"}, "https://app.vesko.test:8443/p"},
      {{"x", "https://user:pw@app.vesko.test/p"}, "https://user:pw@app.vesko.test/p"},
      {{"x", "HTTPS://app.vesko.test"}, "HTTPS://app.vesko.test"},
      {{"x", "https://app.vesko.test./p"}, panel},  // a trailing dot is another host
      {{"x", "http://app.vesko.test/app/satellites"}, panel},
      {{"x", "https://evil.test/app/satellites"}, panel},
      {{"x", "https://sat.vesko.test/"}, panel},
      {{"x", "https://a.app.vesko.test/"}, panel},
      {{"x", "app.vesko.test/app/satellites"}, panel},
      {{"x", "file:///app/satellites"}, panel},
      {{"x", "/app/satellites"}, panel},
      {{"x", "https://evil.test\\@app.vesko.test/"}, panel},
      {{"x", ""}, panel},
      {{"x", "--VESKO-SIGNOUT"}, panel},
      {{"x", "extra", "https://app.vesko.test/second"}, panel},
      {{"x", "https://app.vesko.test/\xff"}, panel},  // not valid UTF-8
  };
  for (const auto& c : cases) {
    // Rows with no argument after the program name have no args[1] to print.
    SCOPED_TRACE(c.args.size() > 1 ? std::string(c.args[1]) : "(none)");
    EXPECT_EQ(choose_panel_address(c.args), c.expected);
  }
}

// Both conditions must hold: wss on the right host fails, and so do "https:", which has no host,
// and a relative path, which has no scheme.
TEST(IsPermittedAddress, NeedsHttpsAndThePanelHost) {
  EXPECT_TRUE(is_permitted_address("https://app.vesko.test/"));
  EXPECT_TRUE(is_permitted_address("https://app.vesko.test:1/"));
  EXPECT_FALSE(is_permitted_address("http://app.vesko.test/"));
  EXPECT_FALSE(is_permitted_address("wss://app.vesko.test/"));
  EXPECT_FALSE(is_permitted_address("https:"));
  EXPECT_FALSE(is_permitted_address("relative/path"));
}

}  // namespace
}  // namespace shell
