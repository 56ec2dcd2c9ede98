// The launcher scope guard as it runs at document start: the bounce record in session storage, the
// "vkb" count when session storage is refused, replacing navigations, and the guards that keep it
// from acting.
#include "bridge_view.h"

#include <gtest/gtest.h>

#include <ostream>

namespace bridge_test {
namespace {

constexpr const char* kOrigin = "http://app.vesko.test";
constexpr const char* kRecordKey = "vesko.scope.bounce";

struct RunCase {
  const char* name;
  const char* seed;  // JavaScript giving the stored record's text; nullptr: no record
  const char* here;  // path and query on kOrigin
  const char* expected_navigation;  // nullptr: the window stays
  int expected_count;  // the stored record's n afterwards; 0: the record is as seeded (or absent)
  const char* panel = kPanelUrl;
};

const std::string kPanel = kPanelUrl;

// The rows put the limit at three bounces: a stored n of 2 leads to a third bounce and n = 3,
// while n = 3 with t 14000 ms old keeps the window where it is. At 15001 ms the count begins again
// at 1. Where storage is refused, the count travels in the panel address instead: vkb=1 on the
// page leads to a panel address with vkb=2, and vkb=2 stops.
const RunCase kRunCases[] = {
    {"first bounce", nullptr, "/", kPanelUrl, 1},
    {"third bounce", "JSON.stringify({n: 2, t: Date.now()})", "/", kPanelUrl, 3},
    {"fourth bounce within 15 s", "JSON.stringify({n: 3, t: Date.now() - 14000})", "/home", nullptr, 0},
    {"fourth bounce at once", "JSON.stringify({n: 3, t: Date.now()})", "/index.html", nullptr, 0},
    {"count starts again after 15 s", "JSON.stringify({n: 3, t: Date.now() - 15001})", "/", kPanelUrl, 1},
    {"count not a number", "JSON.stringify({n: '3', t: Date.now()})", "/", kPanelUrl, 1},
    {"count truncated", "JSON.stringify({n: 2.9, t: Date.now()})", "/", kPanelUrl, 3},
    {"no time", "JSON.stringify({n: 3})", "/", kPanelUrl, 1},
    {"time not a number", "JSON.stringify({n: 3, t: String(Date.now())})", "/", kPanelUrl, 1},
    {"record null", "'null'", "/", kPanelUrl, 1},
    {"record empty", "''", "/", kPanelUrl, 1},
    {"vkb ignored while session storage works", nullptr, "/?vkb=5", kPanelUrl, 1},
    {"record not JSON: vkb count instead", "'{bad'", "/", "http://app.vesko.test/app/satellites?standalone=1&sv=1.0.0.12&vkb=1", 0},
    {"no session storage: first bounce", nullptr, "/?csp=sandbox",
     "http://app.vesko.test/app/satellites?standalone=1&sv=1.0.0.12&vkb=1", 0},
    {"no session storage: second bounce", nullptr, "/?csp=sandbox&vkb=1",
     "http://app.vesko.test/app/satellites?standalone=1&sv=1.0.0.12&vkb=2", 0},
    {"no session storage: third bounce", nullptr, "/?csp=sandbox&vkb=2", nullptr, 0},
    {"no session storage: far past the limit", nullptr, "/?csp=sandbox&vkb=12", nullptr, 0},
    {"no session storage: first vkb key counts", nullptr, "/?csp=sandbox&vkbx=9&vkb=1",
     "http://app.vesko.test/app/satellites?standalone=1&sv=1.0.0.12&vkb=2", 0},
    {"no session storage: vkb anywhere in the address", nullptr, "/?csp=sandbox#&vkb=2", nullptr, 0},
    {"no session storage: other keys ending in vkb", nullptr, "/?csp=sandbox&xvkb=5",
     "http://app.vesko.test/app/satellites?standalone=1&sv=1.0.0.12&vkb=1", 0},
    {"no session storage: vkb of the start address replaced", nullptr, "/?csp=sandbox",
     "http://app.vesko.test/app/satellites?vkb=1&x=1", 0, "http://app.vesko.test/app/satellites?vkb=7&x=1"},
    {"own panel", nullptr, "/app/satellites/x", nullptr, 0},
    {"sign-in route", nullptr, "/?next=/app/satellites", nullptr, 0},
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failures instead
// of its raw bytes.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class GuardRun : public testing::TestWithParam<RunCase> {};

TEST_P(GuardRun, BouncesWithinTheLimit) {
  const RunCase& c = GetParam();
  ViewOptions options;
  options.panel_url = c.panel;
  BridgeView view(options);
  std::string seeded;
  if (c.seed) {
    // Session storage belongs to one origin within one window, so the record is written by a page
    // in this same view before the launcher page opens.
    view.load(c.panel);  // the own panel: the guard stays idle there
    seeded = view.run(std::string("const text = ") + c.seed + "; sessionStorage.setItem('" + kRecordKey +
                      "', text); return text;");
  }
  // Navigations are refused from here on, so the launcher page stays loaded and its storage can be
  // read after the guard has acted.
  view.refuse_page_navigations(true);
  // Lower bound for the t the guard writes; the now returned further down is the upper one.
  const double before = view.run("return Date.now();").get<double>();
  view.load(std::string(kOrigin) + c.here);
  const Json got = view.run(std::string(R"js(
    await sleep(100);
    let stored;
    try { stored = sessionStorage.getItem(")js") + kRecordKey + R"js("); } catch (e) { stored = "refused"; }
    return { stored, now: Date.now(), errors: T.errors };
  )js");

  const std::vector<std::string> expected_navigations =
      c.expected_navigation ? std::vector<std::string>{c.expected_navigation} : std::vector<std::string>{};
  EXPECT_EQ(view.page_navigations(), expected_navigations);
  EXPECT_EQ(got["errors"], Json::array());
  // Zero does not mean that no bounce is expected: the row seeded with {bad navigates with vkb=1
  // and still leaves the stored text exactly as it was.
  if (c.expected_count == 0) {
    if (c.seed) {
      EXPECT_EQ(got["stored"], seeded);
    } else {
      // getItem gives null when nothing is stored; in the sandboxed document the access throws and
      // the script reports "refused".
      EXPECT_TRUE(got["stored"].is_null() || got["stored"] == "refused") << got["stored"];
    }
    return;
  }
  ASSERT_TRUE(got["stored"].is_string()) << got["stored"];
  const std::string stored = got["stored"];
  // Compact {n, t} in that order: written back compactly, the parsed record is the same text.
  const auto record = nlohmann::ordered_json::parse(stored, nullptr, false);
  // With exceptions off, unparsable text gives a discarded value that fails is_object, and the
  // size check ensures that begin() has a key to look at. The unsigned checks rule out negative
  // and fractional numbers.
  ASSERT_TRUE(record.is_object() && record.size() == 2 && record.begin().key() == "n" && record.dump() == stored &&
              record["n"].is_number_unsigned() && record["t"].is_number_unsigned())
      << stored;
  EXPECT_EQ(record["n"].get<int>(), c.expected_count);
  const double t = record["t"].get<double>();
  EXPECT_GE(t, before);
  EXPECT_LE(t, got["now"].get<double>());
}

INSTANTIATE_TEST_SUITE_P(Table, GuardRun, testing::ValuesIn(kRunCases), [](const auto& info) {
  std::string name;
  // Test names may hold only letters, digits and underscores, so "no time" becomes no_time; two
  // row names that differ only in punctuation would collide. The cast keeps isalnum defined for
  // negative char values.
  for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

// The two loads make two history entries. Replacing "/" with the panel keeps the length at 2,
// while an ordinary navigation would make it 3.
TEST(GuardNavigation, ReplacesTheLauncherPageWithoutAHistoryEntry) {
  BridgeView view;
  view.load(std::string(kOrigin) + "/app/other");
  view.load(std::string(kOrigin) + "/");
  ASSERT_TRUE(BridgeView::wait_until([&] { return view.uri() == kPanel; })) << view.uri();
  EXPECT_EQ(view.page_navigations(), std::vector<std::string>{kPanel});
  EXPECT_EQ(view.history_length(), 2u);
  const Json got = view.run("return { href: location.href, length: history.length };");
  EXPECT_EQ(got["href"], kPanel);
  EXPECT_EQ(got["length"], 2);
}

// The start address redirects to "/", so each bounce lands on the launcher again. One load by the
// test plus three bounces gives four requests for "/" and three for /app/loop; the fourth visit
// finds n = 3 and stays.
TEST(GuardNavigation, StopsAStartAddressThatEndsOnTheLauncherAfterThreeBounces) {
  auto& server = TestWorld::get().server();
  ViewOptions options;
  options.panel_url = std::string(kOrigin) + "/app/loop";  // the page server sends it on to "/"
  BridgeView view(options);
  server.forget_requests();
  view.load(std::string(kOrigin) + "/");
  // The wait accepts more than the expected counts, and needs loading to have ended because the
  // next script must run in the final document. The exact counts are checked after the pauses,
  // where one bounce too many would show.
  ASSERT_TRUE(BridgeView::wait_until([&] {
    return server.count("app.vesko.test", "/app/loop") >= 3 && server.count("app.vesko.test", "/") >= 4 &&
           !view.is_loading() && view.uri() == std::string(kOrigin) + "/";
  }));
  // Give a fourth bounce every chance to happen.
  const Json got = view.run(R"js(
    await sleep(500);
    return { href: location.href, stored: JSON.parse(sessionStorage.getItem("vesko.scope.bounce")) };
  )js");
  BridgeView::spin(200);
  EXPECT_EQ(server.count("app.vesko.test", "/app/loop"), 3);
  EXPECT_EQ(server.count("app.vesko.test", "/"), 4);
  EXPECT_EQ(got["href"], std::string(kOrigin) + "/");
  EXPECT_EQ(got["stored"]["n"], 3);
}

// A second action in the same document would show as another navigation or as n = 2.
TEST(GuardNavigation, ActsOncePerDocumentWhenTheScriptRunsTwice) {
  ViewOptions options;
  options.init_script_runs = 2;
  BridgeView view(options);
  view.refuse_page_navigations(true);
  view.load(std::string(kOrigin) + "/");
  const Json got = view.run("await sleep(100); return JSON.parse(sessionStorage.getItem('vesko.scope.bounce'));");
  EXPECT_EQ(view.page_navigations(), std::vector<std::string>{kPanel});
  EXPECT_EQ(got["n"], 1);
}

TEST(GuardNavigation, LeavesAWindowWithoutStartAddressAlone) {
  // The first pass uses the BridgeOnly script, the second the MainWindow script with an empty
  // address. In both the guard must set its flag, yet neither navigate nor write a record.
  for (const bool missing : {true, false}) {
    ViewOptions options;
    options.init = missing ? InitScript::BridgeOnly : InitScript::MainWindow;
    options.panel_url = "";
    BridgeView view(options);
    view.refuse_page_navigations(true);
    view.load(std::string(kOrigin) + "/");
    const Json got = view.run(
        "await sleep(100); return { guard: window.__VK_SCOPE_GUARD__, stored: sessionStorage.length };");
    EXPECT_TRUE(view.page_navigations().empty()) << (missing ? "missing" : "empty");
    EXPECT_EQ(got["guard"], true);
    EXPECT_EQ(got["stored"], 0);
  }
}

TEST(GuardNavigation, NeverActsInASubFrame) {
  ViewOptions options;
  options.all_frames = true;  // the shell runs it in the top frame only; here the guard's own check is tested
  BridgeView view(options);
  view.load(kPanelUrl);
  // The frame opens "/", which makes a top window bounce. Its location and storage are readable
  // from the panel because both share an origin. The flag proves that the script ran in the frame,
  // so the empty storage is the guard's decision and not a script that never started.
  const Json got = view.run(R"js(
    const frame = await openFrame("http://app.vesko.test/");
    await sleep(200);
    return { href: frame.location.href, ran: frame.__VK_SCOPE_GUARD__, stored: frame.sessionStorage.length };
  )js");
  EXPECT_EQ(got["href"], std::string(kOrigin) + "/");
  EXPECT_EQ(got["ran"], true);
  EXPECT_EQ(got["stored"], 0);
  EXPECT_EQ(view.uri(), kPanel);
}

}  // namespace
}  // namespace bridge_test
