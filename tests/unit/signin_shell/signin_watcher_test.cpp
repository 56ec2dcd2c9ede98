// The signed-out check and the watcher loop, on a recording stand-in for the main web view and a
// private sign-in directory.
#include "src/signin/watcher.h"
#include "signin_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using signin_test::ScopedEnv;
using namespace std::chrono_literals;

constexpr const char kStartUrl[] = "https://app.vesko.test/app/satellites?standalone=1&sv=1.0.0.12";
constexpr const char kReactionLine[] =
    "[vesko-signin] signed out elsewhere: clearing this app's cookies and showing the sign-in wall\n";

struct RecordingView {
  std::vector<std::string> events;  // "alive", "clear", "navigate <url>"
  int alive_answers_left = 1000;    // the web view is gone once these run out
  bool navigation_succeeds = true;

  shell::WatchedView view() {
    return shell::WatchedView{
        [this] {
          events.push_back("alive");
          return alive_answers_left-- > 0;
        },
        [this] { events.push_back("clear"); },
        [this](const std::string& url) {
          events.push_back("navigate " + url);
          return navigation_succeeds;
        },
    };
  }
};

class SignedOutCheck : public ::testing::Test {
 protected:
  signin_test::TempDir tmp;
  std::filesystem::path dir = tmp.path() / "signin";
  ScopedEnv signin_dir{"VESKO_SIGNIN_DIR", dir.string()};
  RecordingView web;
  shell::WatchedView view = web.view();

  void SetUp() override { shell::last_seen_signed_out_at = 0; }

  bool check(const std::string& start_url = kStartUrl) {
    ::testing::internal::CaptureStderr();
    const bool going_on = shell::check_signed_out_elsewhere(view, start_url);
    log = ::testing::internal::GetCapturedStderr();
    return going_on;
  }
  std::string log;
};

TEST_F(SignedOutCheck, NoMarkerOnlyAsksWhetherTheWebViewIsThere) {
  EXPECT_TRUE(check());
  EXPECT_EQ(web.events, (std::vector<std::string>{"alive"}));
  EXPECT_EQ(log, "");
  web.alive_answers_left = 0;
  EXPECT_FALSE(check());
}

TEST_F(SignedOutCheck, NewerMarkerClearsAndReturnsToTheStartUrlOnce) {
  signin_test::write_marker(dir, 1700000000123);
  EXPECT_TRUE(check());
  EXPECT_EQ(log, kReactionLine);
  EXPECT_EQ(web.events, (std::vector<std::string>{"clear", std::string("navigate ") + kStartUrl}));
  EXPECT_EQ(shell::last_seen_signed_out_at.load(), 1700000000123);

  web.events.clear();
  EXPECT_TRUE(check());
  EXPECT_EQ(log, "");
  EXPECT_EQ(web.events, (std::vector<std::string>{"alive"}));
}

TEST_F(SignedOutCheck, MarkersNotNewerThanTheLastSeenCauseNoReaction) {
  struct Case {
    int64_t last_seen;
    std::string marker_text;
  };
  const Case cases[] = {
      {2000, "2000\n"},  // the same value
      {2000, "1500\n"},  // rewritten with a smaller number
      {0, "-5\n"},       // negative
      {0, ""},           // empty
      {0, "12a\n"},      // not a number
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.marker_text);
    shell::last_seen_signed_out_at = c.last_seen;
    signin_test::write_file(dir / "signed-out-at", c.marker_text);
    web.events.clear();
    EXPECT_TRUE(check());
    EXPECT_EQ(web.events, (std::vector<std::string>{"alive"}));
    EXPECT_EQ(log, "");
    EXPECT_EQ(shell::last_seen_signed_out_at.load(), c.last_seen);
  }
}

TEST_F(SignedOutCheck, FailedNavigationEndsWatching) {
  signin_test::write_marker(dir, 10);
  web.navigation_succeeds = false;
  EXPECT_FALSE(check());
  EXPECT_EQ(web.events, (std::vector<std::string>{"clear", std::string("navigate ") + kStartUrl}));
}

TEST_F(SignedOutCheck, StartUrlThatDoesNotParseStillClearsThenAsksWhetherTheWebViewIsThere) {
  signin_test::write_marker(dir, 10);
  EXPECT_TRUE(check("not an address"));
  EXPECT_EQ(log, kReactionLine);
  EXPECT_EQ(web.events, (std::vector<std::string>{"clear", "alive"}));
  EXPECT_EQ(shell::last_seen_signed_out_at.load(), 10);
}

TEST_F(SignedOutCheck, WatcherSleepsFirstAndEndsWhenTheWebViewIsGone) {
  web.alive_answers_left = 2;
  std::vector<std::chrono::nanoseconds> sleeps;
  shell::watch_signed_out(web.view(), kStartUrl, [&](std::chrono::nanoseconds d) {
    sleeps.push_back(d);
    web.events.push_back("sleep");
  });
  EXPECT_EQ(web.events, (std::vector<std::string>{"sleep", "alive", "sleep", "alive", "sleep", "alive"}));
  EXPECT_EQ(sleeps, (std::vector<std::chrono::nanoseconds>(3, 1500ms)));
}

TEST_F(SignedOutCheck, WatcherReactsToASignOutBetweenTwoChecks) {
  int round = 0;
  web.alive_answers_left = 3;
  ::testing::internal::CaptureStderr();
  shell::watch_signed_out(web.view(), kStartUrl, [&](std::chrono::nanoseconds) {
    if (++round == 2) signin_test::write_marker(dir, 42);
    web.events.push_back("sleep");
  });
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), kReactionLine);
  EXPECT_EQ(web.events, (std::vector<std::string>{"sleep", "alive", "sleep", "clear",
                                                  std::string("navigate ") + kStartUrl, "sleep", "alive",
                                                  "sleep", "alive", "sleep", "alive"}));
}

}  // namespace
