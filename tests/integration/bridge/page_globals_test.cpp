// What the init script leaves on the page: the named globals and nothing else, and no exception.
#include "bridge_view.h"

#include <gtest/gtest.h>

namespace bridge_test {
namespace {

// One page load and the globals it must add. The page returns its names sorted and the arrays are
// compared element by element, so the order of the list matters.
struct GlobalsCase {
  const char* name;
  InitScript init;
  Json fake;
  std::string url;
  std::vector<std::string> added;  // sorted
};

// JavaScript sorts by character code: "B" comes before "_", which puts the BRIDGE_INSTALLED name
// ahead of __VESKO_DESKTOP__, and the lower-case __vkScopeTarget comes last.
const std::vector<std::string> kMainGlobals = {"__VESKO_DESKTOP_BRIDGE_INSTALLED__", "__VESKO_DESKTOP__",
                                               "__VK_BOOT_LANG", "__VK_PANEL_URL", "__VK_SCOPE_GUARD__",
                                               "__vkScopeTarget"};
const std::vector<std::string> kOpenedGlobals = {"__VESKO_DESKTOP_BRIDGE_INSTALLED__", "__VESKO_DESKTOP__",
                                                 "__VK_PANEL_URL", "__VK_SCOPE_GUARD__", "__vkScopeTarget"};
const std::vector<std::string> kBridgeGlobals = {"__VESKO_DESKTOP_BRIDGE_INSTALLED__", "__VESKO_DESKTOP__",
                                                 "__VK_SCOPE_GUARD__", "__vkScopeTarget"};

const Json kApi = {{"api", "ok"}, {"probe", true}};

TEST(PageGlobals, OnlyTheNamedGlobalsAndNoException) {
  const GlobalsCase cases[] = {
      {"main window on its panel", InitScript::MainWindow, kApi, kPanelUrl, kMainGlobals},
      {"opened window on its panel", InitScript::OpenedWindow, kApi, kPanelUrl, kOpenedGlobals},
      {"main window on the launcher", InitScript::MainWindow, kApi, "http://app.vesko.test/", kMainGlobals},
      {"opaque origin on the launcher", InitScript::MainWindow, kApi, "http://app.vesko.test/?csp=sandbox",
       kMainGlobals},
      {"no page API", InitScript::MainWindow, {{"api", "absent"}}, "http://app.vesko.test/", kMainGlobals},
      {"bridge without start address", InitScript::BridgeOnly, kApi, "http://app.vesko.test/", kBridgeGlobals},
      {"another site", InitScript::OpenedWindow, kApi, "http://evil.test/home", kOpenedGlobals},
  };
  // Each case gets a new view, so globals and errors left by one page cannot show up in the next.
  for (const auto& c : cases) {
    ViewOptions options;
    options.init = c.init;
    options.fake_api = c.fake;
    BridgeView view(options);
    view.refuse_page_navigations(true);  // the guard may ask to leave; stay and look
    view.load(c.url);
    // The bridge is sent two messages and given 20 ms before the page is inspected, so globals or
    // errors that come from handling messages count too. getOwnPropertyNames also lists
    // non-enumerable properties, while Object.keys lists only enumerable ones.
    const Json got = view.run(R"js(
      await send({ type: "vesko.tts.ping" });
      await send({ type: "vesko.tts.speak", text: "hi" });
      await sleep(20);
      const added = (before, now) => now.filter((n) => !before.includes(n)).sort();
      const gone = (before, now) => before.filter((n) => !now.includes(n));
      const names = Object.getOwnPropertyNames(window);
      const keys = Object.keys(window);
      return {
        names: added(T.namesBefore, names), keys: added(T.keysBefore, keys),
        removed: gone(T.namesBefore, names), errors: T.errors,
        flags: [window.__VESKO_DESKTOP_BRIDGE_INSTALLED__, window.__VESKO_DESKTOP__, window.__VK_SCOPE_GUARD__],
        target: typeof window.__vkScopeTarget,
      };
    )js");
    const std::vector<std::string> expected = c.added;
    // The same list is expected from both listings, so an added global that is not enumerable
    // fails the second check, and an unexpected hidden one fails the first.
    EXPECT_EQ(got["names"], Json(expected)) << c.name;
    EXPECT_EQ(got["keys"], Json(expected)) << c.name;
    EXPECT_EQ(got["removed"], Json::array()) << c.name;
    EXPECT_EQ(got["errors"], Json::array()) << c.name;
    // Json compares types as well, so a flag set to 1 would not pass for true.
    EXPECT_EQ(got["flags"], Json::array({true, true, true})) << c.name;
    EXPECT_EQ(got["target"], "function") << c.name;
  }
}

TEST(PageGlobals, InitScriptsSetThePanelAddressAndBootLanguage) {
  for (const auto init : {InitScript::MainWindow, InitScript::OpenedWindow}) {
    ViewOptions options;
    options.init = init;
    BridgeView view(options);
    view.load(kPanelUrl);
    // A missing language is turned into null, which the opened window is expected to give; the
    // main window gives the "fa" that the view passes to its init script.
    const Json got = view.run("return [window.__VK_PANEL_URL, window.__VK_BOOT_LANG === undefined ? null : "
                              "window.__VK_BOOT_LANG];");
    const bool main = init == InitScript::MainWindow;
    EXPECT_EQ(got, Json::array({kPanelUrl, main ? Json("fa") : Json()})) << (main ? "main" : "opened");
  }
}

// The preset puts the flag on the page before the init script runs. The test then looks for each
// trace the guard could leave: its published function, an entry in session storage and a
// navigation.
TEST(PageGlobals, AnEarlierGuardFlagStopsTheGuardBeforeItPublishesAnything) {
  ViewOptions options;
  options.fake_api = kApi;
  options.fake_api["preset"] = {{"__VK_SCOPE_GUARD__", 1}};
  BridgeView view(options);
  view.refuse_page_navigations(true);
  view.load("http://app.vesko.test/");
  // The pause of 100 ms gives delayed work time to show itself, since an immediate look could pass
  // too early.
  const Json got = view.run("await sleep(100); return [typeof window.__vkScopeTarget, sessionStorage.length];");
  EXPECT_EQ(got, Json::array({"undefined", 0}));
  // Refused navigations are recorded as well, so an empty list means that the page did not even
  // try to leave.
  EXPECT_TRUE(view.page_navigations().empty());
}

}  // namespace
}  // namespace bridge_test
