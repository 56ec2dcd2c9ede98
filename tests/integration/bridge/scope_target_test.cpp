// The launcher scope guard's decision, window.__vkScopeTarget(start, here, referrer), evaluated by
// the page's own URL parser in a real web view.
#include "bridge_view.h"

#include <gtest/gtest.h>

namespace bridge_test {
namespace {

struct Case {
  const char* start;
  const char* here;
  const char* referrer;
  const char* expected;  // "" to leave the window alone
};

constexpr const char* S = "https://app.vesko.test/app/satellites?standalone=1&sv=1.0.0.12";

const Case kCases[] = {
    // The launcher's entry paths on the panel's origin send the window back.
    {S, "https://app.vesko.test/", "", S},
    {S, "https://app.vesko.test", "", S},
    {S, "https://app.vesko.test/index.html", "", S},
    {S, "https://app.vesko.test/index.htm", "", S},
    {S, "https://app.vesko.test/home", "", S},
    {S, "https://app.vesko.test/?x=1#top", "", S},
    {S, "https://APP.Vesko.test:443/", "", S},
    // ... compared case-sensitively, and only those.
    {S, "https://app.vesko.test/Home", "", ""},
    {S, "https://app.vesko.test/INDEX.HTML", "", ""},
    {S, "https://app.vesko.test/home/", "", ""},
    {S, "https://app.vesko.test/index.php", "", ""},
    // Sign-in and hand-off routes keep their way, with any value or none.
    {S, "https://app.vesko.test/?next=/app/x", "", ""},
    {S, "https://app.vesko.test/?ticket=abc", "", ""},
    {S, "https://app.vesko.test/?auth", "", ""},
    {S, "https://app.vesko.test/?auth=", "", ""},
    {S, "https://app.vesko.test/?redirect=1", "", ""},
    {S, "https://app.vesko.test/?share=1", "", ""},
    {S, "https://app.vesko.test/?vesko_sso=1", "", ""},
    {S, "https://app.vesko.test/?signin=1", "", ""},
    {S, "https://app.vesko.test/?x=1&login=", "", ""},
    {S, "https://app.vesko.test/home?%6Eext=1", "", ""},
    {S, "https://app.vesko.test/?Next=1", "", S},
    {S, "https://app.vesko.test/?nextx=1", "", S},
    {S, "https://app.vesko.test/#next=1", "", S},
    // Other origins are left alone.
    {S, "https://other.vesko.test/", "", ""},
    {S, "http://app.vesko.test/", "", ""},
    {S, "https://app.vesko.test:8443/", "", ""},
    {S, "https://app.vesko.test:8443/app/other", "https://app.vesko.test/", ""},
    {S, "data:text/html,hello", "", ""},
    {S, "about:blank", "", ""},
    // The window's own panel, and other paths without a launcher referrer.
    {S, "https://app.vesko.test/app/satellites", "", ""},
    {S, "https://app.vesko.test/app/satellites/x", "https://app.vesko.test/", ""},
    {S, "https://app.vesko.test/app/satellites?x", "https://app.vesko.test/", ""},
    {S, "https://app.vesko.test/app/satellitesx", "", ""},
    {S, "https://app.vesko.test/app/other", "", ""},
    {S, "https://app.vesko.test/api/x", "", ""},
    {S, "https://app.vesko.test/auth", "", ""},
    // A page the launcher's entry page sent the window to goes back, whatever panel it names.
    {S, "https://app.vesko.test/app/satellitesx", "https://app.vesko.test/", S},
    {S, "https://app.vesko.test/app/other", "https://app.vesko.test/", S},
    {S, "https://app.vesko.test/app/other", "https://app.vesko.test/home", S},
    {S, "https://app.vesko.test/app/other", "https://app.vesko.test/?next=1", S},
    {S, "https://app.vesko.test/api/x", "https://app.vesko.test/index.html", S},
    // ... but not one reached from a panel, another origin or an unreadable referrer.
    {S, "https://app.vesko.test/app/other", "https://app.vesko.test/app/satellites", ""},
    {S, "https://app.vesko.test/app/other", "https://app.vesko.test/Home", ""},
    {S, "https://app.vesko.test/app/other", "https://other.vesko.test/", ""},
    {S, "https://app.vesko.test/app/other", "http://app.vesko.test/", ""},
    {S, "https://app.vesko.test/app/other", "not a url", ""},
    {S, "https://app.vesko.test/app/other", "/", ""},
    // Sign-in routes win over the launcher referrer.
    {S, "https://app.vesko.test/app/other?next=1", "https://app.vesko.test/", ""},
    // Start addresses that are not a panel, or are the browser panel: the guard never acts.
    {"https://app.vesko.test/app/browser", "https://app.vesko.test/", "", ""},
    {"https://app.vesko.test/app/browser/tab?x=1", "https://app.vesko.test/app/other", "https://app.vesko.test/", ""},
    {"https://app.vesko.test/other/x", "https://app.vesko.test/", "", ""},
    {"https://app.vesko.test/app/", "https://app.vesko.test/", "", ""},
    {"https://app.vesko.test/app", "https://app.vesko.test/", "", ""},
    {"https://app.vesko.test/app//x", "https://app.vesko.test/", "", ""},
    {"https://app.vesko.test/", "https://app.vesko.test/", "", ""},
    // The own panel is the first segment after /app/ only.
    {"https://app.vesko.test/app/browserx", "https://app.vesko.test/", "", "https://app.vesko.test/app/browserx"},
    {"https://app.vesko.test/app/satellites/deep/page", "https://app.vesko.test/app/satellites/zz", "", ""},
    {"https://app.vesko.test/app/satellites/deep/page", "https://app.vesko.test/",
     "", "https://app.vesko.test/app/satellites/deep/page"},
    // The answer is the start address as the URL parser writes it.
    {"HTTPS://APP.VESKO.TEST:443/app/satellites?q=a b", "https://app.vesko.test/", "",
     "https://app.vesko.test/app/satellites?q=a%20b"},
    // Addresses that do not parse as absolute URLs.
    {"not a url", "https://app.vesko.test/", "", ""},
    {"", "https://app.vesko.test/", "", ""},
    {"/app/satellites", "https://app.vesko.test/", "", ""},
    {S, "not a url", "", ""},
    {S, "/", "", ""},
    {S, "", "", ""},
    // Opaque origins are never the same origin.
    {"foo://x/app/satellites", "bar://y/", "", ""},
    {"foo://x/app/satellites", "foo://x/", "", ""},
};

Json case_table() {
  Json table = Json::array();
  for (const auto& c : kCases) table.push_back({c.start, c.here, c.referrer});
  return table;
}

TEST(ScopeTarget, DecidesEachCaseOfTheTable) {
  BridgeView view;
  view.refuse_page_navigations(true);
  view.load(kPanelUrl);
  const Json got = view.run("return " + case_table().dump() +
                            ".map(([start, here, referrer]) => window.__vkScopeTarget(start, here, referrer));");
  ASSERT_TRUE(got.is_array());
  ASSERT_EQ(got.size(), std::size(kCases));
  for (size_t i = 0; i < got.size(); ++i) {
    const Case& c = kCases[i];
    EXPECT_EQ(got[i], c.expected) << "start " << c.start << "\nhere " << c.here << "\nreferrer " << c.referrer;
  }
}

TEST(ScopeTarget, TakesAnythingAndHasNoEffects) {
  BridgeView view;
  view.refuse_page_navigations(true);
  view.load(kPanelUrl);
  const Json got = view.run(R"js(
    const f = window.__vkScopeTarget;
    const hostile = { toString() { throw new Error("no text"); } };
    const S = "https://app.vesko.test/app/satellites";
    const answers = [
      f(),
      f(S, "https://app.vesko.test/"),
      f(S, "https://app.vesko.test/app/other", undefined),
      f(S, "https://app.vesko.test/app/other", null),
      f(hostile, "https://app.vesko.test/", ""),
      f(S, hostile, ""),
      f(S, "https://app.vesko.test/app/other", hostile),
      f(new URL(S), new URL("https://app.vesko.test/"), ""),
    ];
    await sleep(50);
    return { answers, stored: sessionStorage.length, href: location.href, errors: T.errors };
  )js");
  const Json expected_answers = {"", "https://app.vesko.test/app/satellites", "", "", "", "",
                                 "", "https://app.vesko.test/app/satellites"};
  EXPECT_EQ(got["answers"], expected_answers);
  EXPECT_EQ(got["stored"], 0);
  EXPECT_EQ(got["href"], kPanelUrl);
  EXPECT_EQ(got["errors"], Json::array());
  EXPECT_TRUE(view.page_navigations().empty());
}

}  // namespace
}  // namespace bridge_test
