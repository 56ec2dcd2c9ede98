/*
 * Tests which commands a caller may run, given its window label, webview label and page origin.
 * Most tests read one shared grant built from the application's own command names and the core
 * defaults; those that need another state build their own. First the set of keys and the grants
 * behind each key are pinned down, then admits and matching are asked about callers that differ in
 * one detail, such as letter case, port or an extra label.
 */
#include "config/access_grant.h"
#include "dispatcher.h"
#include "framework/command_key.h"
#include "test_settings.h"

#include <gtest/gtest.h>

#include <set>

using config::AccessGrant;
using config::CallerOrigin;

namespace {

// The application's permission list, as the shell's command table makes it.
const std::vector<std::string>& app_commands() {
  // Built on the first call and kept, so the returned reference stays valid for the whole run.
  static const std::vector<std::string> names = shell::permitted_command_names();
  return names;
}

// Shared by the tests and therefore const; a test that changes a grant must build its own.
const AccessGrant& grant() {
  static const AccessGrant g = config::build_access_grant(config::build_permission_manifests(app_commands()), app_commands(),
                                                     &fw::core_command_key);
  return g;
}

// Leaving the port out stands for an address that named none, or whose default port was dropped in
// parsing.
CallerOrigin remote(std::string scheme, std::string host, std::optional<uint16_t> port = std::nullopt) {
  return CallerOrigin{false, std::move(scheme), std::move(host), port};
}

CallerOrigin local() { return CallerOrigin{true, "", "", std::nullopt}; }

}  // namespace

TEST(AccessGrant, HasTheTwentyAppCommandsAndTheNinetyTwoCoreDefaults) {
  // Application names go in as they are, while core defaults go through core_command_key, which
  // gives forms like "plugin:event|listen". A set drops duplicates, so the size 112 = 20 + 92 also
  // shows that no two names collide.
  std::set<std::string> expected(app_commands().begin(), app_commands().end());
  for (const auto& group : config::core_groups()) {
    for (const auto& command : group.defaults) expected.insert(fw::core_command_key(group.name, command));
  }
  ASSERT_EQ(expected.size(), 112u);
  std::set<std::string> keys;
  for (const auto& [key, grants] : grant().allowed) keys.insert(key);
  EXPECT_EQ(keys, expected);
  EXPECT_TRUE(grant().denied.empty());
  EXPECT_TRUE(grant().checks_app_commands);
  EXPECT_TRUE(grant().allowed.contains("plugin:event|listen"));
  EXPECT_TRUE(grant().allowed.contains("plugin:window|internal_maximize_toggle"));
  EXPECT_TRUE(grant().allowed.contains("plugin:webview|internal_devtools_toggle"));
  EXPECT_FALSE(grant().allowed.contains("plugin:window|set_size"));
  EXPECT_FALSE(grant().allowed.contains("plugin:app|exit"));
}

// Order matters here: the local grant comes first and has no origin, then the three remote
// patterns follow, so grants[1] is compared with remote_texts[0].
TEST(AccessGrant, EveryKeyHasTheFourGrantsInOrder) {
  REQUIRE_TEST_SETTINGS();
  const std::vector<std::string> globs = {"main", "vesko-battle-*", "private-*"};
  const char* const remote_texts[] = {"https://app.vesko.test", "https://sat.vesko.test", "https://*.vesko.test"};
  for (const auto& [key, grants] : grant().allowed) {
    SCOPED_TRACE(key);
    ASSERT_EQ(grants.size(), 4u);
    EXPECT_TRUE(grants[0].local);
    EXPECT_EQ(grants[0].origin, nullptr);
    for (size_t i = 1; i < 4; ++i) {
      EXPECT_FALSE(grants[i].local);
      ASSERT_NE(grants[i].origin, nullptr);
      EXPECT_EQ(grants[i].origin->text(), remote_texts[i - 1]);
    }
    for (const auto& g : grants) {
      std::vector<std::string> patterns;
      for (const auto& glob : g.window_globs) patterns.push_back(glob.pattern());
      EXPECT_EQ(patterns, globs);
      // With no webview patterns, the window label alone decides for these grants.
      EXPECT_TRUE(g.webview_globs.empty());
    }
  }
}

// Every combination of window label, page origin and command.
TEST(AccessGrant, AdmissionTable) {
  REQUIRE_TEST_SETTINGS();
  struct Label {
    const char* label;
    bool admitted;
  };
  // The star may match nothing, so "vesko-battle-" is admitted, but the hyphen before it is
  // required, so "vesko-battle" is not. Case counts, and a pattern must cover the whole label,
  // which rules out "mainx" and "xmain".
  const Label labels[] = {
      {"main", true},          {"vesko-battle-1", true}, {"vesko-battle-", true},
      {"private-", true},      {"private-x-y", true},    {"vesko-game", false},
      {"Main", false},         {"mainx", false},         {"vesko-battle", false},
      {"private", false},      {"", false},              {"xmain", false},
      {"VESKO-BATTLE-1", false},
  };
  struct Origin {
    const char* what;
    CallerOrigin origin;
    bool admitted;
  };
  // A missing port and 443 are the same for https. The wildcard needs a dot and at least one label
  // before the domain: "a.b.vesko.test" matches, "vesko.test" and "xvesko.test" do not.
  const Origin origins[] = {
      {"panel host, port 443 parsed away", remote("https", "app.vesko.test"), true},
      {"panel host, explicit 443", remote("https", "app.vesko.test", 443), true},
      {"panel host on 8443", remote("https", "app.vesko.test", 8443), false},
      {"panel host over http", remote("http", "app.vesko.test"), false},
      {"panel host over http on 443", remote("http", "app.vesko.test", 443), false},
      {"sibling service", remote("https", "sat.vesko.test"), true},
      {"two labels deep", remote("https", "a.b.vesko.test"), true},
      {"the domain itself", remote("https", "vesko.test"), false},
      {"another domain", remote("https", "evil.test"), false},
      {"domain as a suffix of a label", remote("https", "xvesko.test"), false},
      {"domain as a prefix", remote("https", "vesko.test.evil.test"), false},
      {"wss to the panel host", remote("wss", "app.vesko.test"), false},
      {"local assets", local(), true},
  };
  const char* const granted[] = {"vesko_window_ctl", "vesko_signin_forget_here", "tts_speak", "rilo_devtools",
                                 "plugin:window|scale_factor", "plugin:event|listen", "plugin:app|version"};
  // These are refused even for an admitted label and origin. Keys are compared whole, so a
  // trailing space, other case or a missing command name is enough to fail.
  const char* const never[] = {"plugin:window|set_size", "plugin:window|close", "plugin:webview|navigate_webview",
                               "plugin:app|exit", "vesko_unknown", "plugin:event|listen ", "VESKO_WINDOW_CTL",
                               "plugin:event|"};
  for (const auto& l : labels) {
    for (const auto& o : origins) {
      SCOPED_TRACE(std::string("label '") + l.label + "', " + o.what);
      for (const char* key : granted) {
        // Label and origin must both be admitted: 5 of 13 labels and 5 of 13 origins leave 25 of
        // the 169 pairs. The same label serves as window and webview.
        EXPECT_EQ(grant().admits(key, l.label, l.label, o.origin), l.admitted && o.admitted) << key;
      }
      for (const char* key : never) EXPECT_FALSE(grant().admits(key, l.label, l.label, o.origin)) << key;
    }
  }
}

// Unlike admits, matching returns the grants that apply, in their stored order. The webview label
// "x" does no harm in the second call and "main" does not help in the last, since only window
// patterns are set.
TEST(AccessGrant, MatchingGivesTheGrantsOfTheCallersContext) {
  REQUIRE_TEST_SETTINGS();
  // The panel host matches its exact pattern and the subdomain pattern.
  auto kept = grant().matching("vesko_app_ready", "main", "main", remote("https", "app.vesko.test"));
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0]->origin->text(), "https://app.vesko.test");
  EXPECT_EQ(kept[1]->origin->text(), "https://*.vesko.test");
  kept = grant().matching("vesko_app_ready", "private-1", "x", local());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(kept[0]->local);
  EXPECT_TRUE(grant().matching("vesko_app_ready", "vesko-game", "main", local()).empty());
}

TEST(AccessGrant, DeniedKeyIsRefusedEvenWhenAllowed) {
  // A fresh grant, because the next step changes it. The key stays in allowed with the same
  // grants, so the refusal can come only from denied.
  AccessGrant g = config::build_access_grant(config::build_permission_manifests(app_commands()), app_commands(),
                                                     &fw::core_command_key);
  g.denied.emplace("vesko_app_ready", g.allowed.at("vesko_app_ready"));
  EXPECT_FALSE(g.admits("vesko_app_ready", "main", "main", local()));
  EXPECT_TRUE(g.admits("vesko_gate_open", "main", "main", local()));
}

// Either label is enough: "side-1" admits through the webview pattern, "main" through the window
// pattern. The origin is a separate condition, so a remote page is refused by this local grant
// even when both labels match.
TEST(AccessGrant, WebviewGlobAdmitsWhenTheWindowGlobDoesNot) {
  AccessGrant g;
  g.allowed["cmd"].push_back(config::CommandGrant{true, nullptr, {config::Glob("main")}, {config::Glob("side-*")}});
  EXPECT_TRUE(g.admits("cmd", "other", "side-1", local()));
  EXPECT_TRUE(g.admits("cmd", "main", "other", local()));
  EXPECT_FALSE(g.admits("cmd", "other", "other", local()));
  EXPECT_FALSE(g.admits("cmd", "main", "side-1", remote("https", "app.vesko.test")));
}
