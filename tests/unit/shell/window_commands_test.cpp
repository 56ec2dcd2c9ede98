#include "commands/window_commands.h"

#include <gtest/gtest.h>

#include <string>

namespace shell {
namespace {

TEST(OpenedWindowLabel, KeepsSafeCharactersUpTo48) {
  const std::string sixty(60, 'a');
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, "vesko-game"},
      {"", "vesko-game"},
      {"vesko-battle-1", "vesko-battle-1"},
      {"a b/c", "abc"},
      {"Private_Window-9", "Private_Window-9"},
      {sixty, std::string(48, 'a')},
      {std::string(48, 'b'), std::string(48, 'b')},
      {"\u00fc \u00fc  ", "vesko-game"},
      {"   ", "vesko-game"},
      {"\u00fcber-1", "ber-1"},
      {"main", "main"},
      {"a.b:c*d?e", "abcde"},
      // The cut counts kept characters, not bytes of the page's text.
      {std::string(10, ' ') + std::string(50, 'x'), std::string(48, 'x')},
      {std::string("ab\0cd", 5), "abcd"},
  };
  for (const auto& [requested, expected] : cases) {
    SCOPED_TRACE(requested.value_or("(none)"));
    EXPECT_EQ(opened_window_label(requested), expected);
  }
}

TEST(Sized, DefaultsAndClamps) {
  const struct {
    std::optional<double> value;
    const SizeRule& rule;
    double expected;
  } cases[] = {
      {std::nullopt, kWindowCtlWidth, 1280},
      {std::nullopt, kWindowCtlHeight, 800},
      {100, kWindowCtlWidth, 320},
      {100000, kWindowCtlHeight, 4320},
      {1e9, kWindowCtlWidth, 7680},
      {-5, kWindowCtlHeight, 240},
      {320, kWindowCtlWidth, 320},
      {7680, kWindowCtlWidth, 7680},
      {1000.5, kWindowCtlWidth, 1000.5},
      {std::nullopt, kOpenedWindowWidth, 1280},
      {std::nullopt, kOpenedWindowHeight, 800},
      {100, kOpenedWindowWidth, 480},
      {100000, kOpenedWindowHeight, 4320},
      {100, kOpenedWindowHeight, 360},
      {9000, kOpenedWindowWidth, 7680},
      {600, kOpenedWindowHeight, 600},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sized(c.value, c.rule), c.expected);
  }
}

// A window handle with no window behind it: the commands must refuse before they touch it.
fw::WindowHandle no_window() { return fw::WindowHandle(nullptr); }
fw::AppHandle no_app() { return fw::AppHandle(nullptr); }

TEST(WindowCtl, UnknownOpsAreRefusedWithoutTouchingTheWindow) {
  for (const char* op : {"Size", "", "toggle", "SIZE", "size ", "maximise", "close\n"}) {
    SCOPED_TRACE(op);
    auto window = no_window();
    const fw::CommandResult result = vesko_window_ctl(window, op, 1.0, 2.0);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "vesko_window_ctl: unknown op");
  }
}

TEST(OpenWindow, RefusesAddressesBeforeAnyWindowIsTouched) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://app.vesko.test/app/satellites", "vesko_open_window: foreign host refused"},
      {"https://evil.test/app/satellites", "vesko_open_window: foreign host refused"},
      {"https://sat.vesko.test/", "vesko_open_window: foreign host refused"},
      {"https://a.app.vesko.test/", "vesko_open_window: foreign host refused"},
      {"file:///etc/passwd", "vesko_open_window: foreign host refused"},
      {"data:text/html,hi", "vesko_open_window: foreign host refused"},
      {"/app/satellites", "vesko_open_window: bad address"},
      {"app.vesko.test/x", "vesko_open_window: bad address"},
      {"", "vesko_open_window: bad address"},
      {"https://", "vesko_open_window: bad address"},
  };
  for (const auto& [address, expected] : cases) {
    SCOPED_TRACE(address);
    auto app = no_app();
    const fw::CommandResult result = vesko_open_window(app, address, std::nullopt, std::nullopt, "main", std::nullopt);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error(), expected);
  }
}

TEST(OpenAppWindow, RefusesAddressesBeforeAnyProcessStarts) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://app.vesko.test/app/satellites", "foreign host refused"},
      {"https://evil.test/", "foreign host refused"},
      {"mailto:a@app.vesko.test", "foreign host refused"},
      {"relative", "bad address"},
      {"", "bad address"},
  };
  for (const auto& [address, expected] : cases) {
    SCOPED_TRACE(address);
    const fw::CommandResult result = vesko_open_app_window(address);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error(), expected);
  }
}

}  // namespace
}  // namespace shell
