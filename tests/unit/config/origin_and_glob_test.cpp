#include "config/access_grant.h"

#include <gtest/gtest.h>

using config::CallerOrigin;
using config::Glob;
using config::OriginPattern;

TEST(Glob, MatchesTheWholeLabelCaseSensitively) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  const Case cases[] = {
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "mainx", false},
      {"main", "xmain", false},
      {"main", "", false},
      {"", "", true},
      {"", "a", false},
      {"*", "", true},
      {"*", "anything at all", true},
      {"vesko-battle-*", "vesko-battle-", true},
      {"vesko-battle-*", "vesko-battle-7", true},
      {"vesko-battle-*", "vesko-battle", false},
      {"vesko-battle-*", "xvesko-battle-1", false},
      {"a*c", "ac", true},
      {"a*c", "abbbc", true},
      {"a*c", "abcb", false},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "acb", false},
      {"*-*", "-", true},
      {"a**b", "ab", true},
      {"*ab", "aab", true},
      {"*aab", "aaab", true},
      {"?", "x", false},      // '?' is an ordinary character
      {"[a]", "a", false},    // so are brackets
      {"[a]", "[a]", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Glob(c.pattern).matches(c.text), c.matches) << c.pattern << " vs '" << c.text << "'";
  }
}

TEST(OriginPattern, CompilesOnlySchemeAndHostForms) {
  const char* const valid[] = {"https://app.vesko.test", "https://*.vesko.test", "https://app.vesko.test/",
                               "HTTPS://App.Vesko.Test", "https://host:8443", "http://localhost"};
  for (const char* text : valid) {
    auto p = OriginPattern::compile(text);
    ASSERT_NE(p, nullptr) << text;
    EXPECT_EQ(p->text(), text);
  }
  const char* const invalid[] = {"",
                                 "app.vesko.test",
                                 "https://",
                                 "https:///",
                                 "https://*.",
                                 "https://*",
                                 "https://a*b.vesko.test",
                                 "https://*.*.vesko.test",
                                 "https://app.vesko.test/path",
                                 "https://app.vesko.test?q",
                                 "https://app.vesko.test#f",
                                 "https://user@app.vesko.test",
                                 "https://app.vesko.test:",
                                 "https://app.vesko.test:99999",
                                 "https://app.vesko.test:-1",
                                 "https://app..vesko.test",
                                 "https://.vesko.test",
                                 "1https://app.vesko.test",
                                 "https//app.vesko.test"};
  for (const char* text : invalid) EXPECT_EQ(OriginPattern::compile(text), nullptr) << text;
}

TEST(OriginPattern, MatchesSchemeHostAndDefaultPort) {
  struct Case {
    const char* pattern;
    CallerOrigin origin;
    bool matches;
  };
  auto at = [](const char* scheme, const char* host, std::optional<uint16_t> port = std::nullopt) {
    return CallerOrigin{false, scheme, host, port};
  };
  const Case cases[] = {
      {"https://app.vesko.test", at("https", "app.vesko.test"), true},
      {"https://app.vesko.test", at("https", "app.vesko.test", 443), true},
      {"https://app.vesko.test", at("https", "app.vesko.test", 8443), false},
      {"https://app.vesko.test", at("http", "app.vesko.test"), false},
      {"https://app.vesko.test", at("https", "APP.vesko.test"), false},  // the URL parser lower-cases
      {"https://app.vesko.test", at("https", "app.vesko.test."), false},
      {"https://app.vesko.test", at("https", "x.app.vesko.test"), false},
      {"HTTPS://APP.vesko.test", at("https", "app.vesko.test"), true},
      {"https://app.vesko.test/", at("https", "app.vesko.test"), true},
      {"https://*.vesko.test", at("https", "a.vesko.test"), true},
      {"https://*.vesko.test", at("https", "a.b.c.vesko.test"), true},
      {"https://*.vesko.test", at("https", "vesko.test"), false},
      {"https://*.vesko.test", at("https", ".vesko.test"), false},
      {"https://*.vesko.test", at("https", "xvesko.test"), false},
      {"https://*.vesko.test", at("https", "a.vesko.test.evil"), false},
      {"https://*.vesko.test", at("https", "a.vesko.test", 444), false},
      {"https://*.vesko.test", at("http", "a.vesko.test"), false},
      {"https://host:8443", at("https", "host", 8443), true},
      {"https://host:8443", at("https", "host"), false},
      {"https://host:443", at("https", "host"), true},
      {"http://localhost", at("http", "localhost", 80), true},
      {"http://localhost", at("http", "localhost", 443), false},
  };
  for (const auto& c : cases) {
    auto p = OriginPattern::compile(c.pattern);
    ASSERT_NE(p, nullptr) << c.pattern;
    EXPECT_EQ(p->matches(c.origin), c.matches)
        << c.pattern << " vs " << c.origin.scheme << "://" << c.origin.host << ":"
        << (c.origin.port ? std::to_string(*c.origin.port) : "-");
  }
}

TEST(OriginPattern, NeverMatchesALocalPage) {
  auto p = OriginPattern::compile("https://app.vesko.test");
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->matches(CallerOrigin{true, "https", "app.vesko.test", std::nullopt}));
}
