#include "url/handoff.h"

#include <build_settings.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct TextCase {
  std::string in, out;
};

TEST(PercentEncode, keeps_only_unreserved_bytes) {
  const std::vector<TextCase> cases = {
      {"AZaz09-._~", "AZaz09-._~"},
      {" ", "%20"},
      {"/?&=%+", "%2F%3F%26%3D%25%2B"},
      {"\n", "%0A"},
      {std::string(1, '\0'), "%00"},
      {"\x7f\xff", "%7F%FF"},
      {"\u00e9", "%C3%A9"},
      {"\u4e2d", "%E4%B8%AD"},
      {"\U0001f600", "%F0%9F%98%80"},
      {"#!*'()[]@:;,$", "%23%21%2A%27%28%29%5B%5D%40%3A%3B%2C%24"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(signin::percent_encode(c.in), c.out) << c.in;
}

TEST(SafeNextPath, reduces_any_text_to_a_path_on_the_same_origin) {
  const std::vector<TextCase> cases = {
      {"https://h/app/x?y=1", "/app/x?y=1"},
      {"/app/x", "/app/x"},
      {"app/x", "/x"},
      {"?a=1", "/?a=1"},
      {"#top", "/#top"},
      {"abc", "/"},
      {"", "/"},
      {"https://h", "/"},
      {"//h/x", "/h/x"},
      {"https:///x", "/x"},
      {"a://b://c/d", "/c/d"},
      // Surrounding blanks, fragments only, no path, several slashes.
      {"  https://app.vesko.test/app/satellites?standalone=1 \n", "/app/satellites?standalone=1"},
      {"\u3000/app/x\u00a0", "/app/x"},
      {"https://h#frag", "/#frag"},
      {"https://h?q", "/?q"},
      {"https://h////evil.example/x", "/evil.example/x"},
      {"////", "/"},
      {"//", "/"},
      {"/", "/"},
      {"https://evil.example\\@h/x", "/x"},
      {"https://h/a//b", "/a//b"},
      {"   ", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(signin::safe_next_path(c.in), c.out) << c.in;
}

// A browser reads a backslash as a slash and drops tabs and line breaks, so these would send the hand-off
// page to evil.example: the next path keeps no run of them at its start.
TEST(SafeNextPath, backslashes_tabs_and_line_breaks_cannot_name_another_host) {
  const std::vector<TextCase> cases = {
      {"https://h/\\evil.example/x", "/evil.example/x"},
      {"https://h/\\\\evil.example/x", "/evil.example/x"},
      {"https://h//\\/evil.example/x", "/evil.example/x"},
      {"/\t/evil.example/x", "/evil.example/x"},
      {"/\n\r/evil.example", "/evil.example"},
      {"https://h/\\", "/"},
      {"https://h/a\\b/\\c", "/a\\b/\\c"},
      {"https://h/app/x", "/app/x"},
  };
  for (const auto& c : cases) {
    const std::string out = signin::safe_next_path(c.in);
    EXPECT_EQ(out, c.out) << c.in;
    ASSERT_FALSE(out.empty());
    EXPECT_TRUE(out.size() == 1 || (out[1] != '/' && out[1] != '\\')) << c.in;
  }
}

TEST(HandoffUrl, is_on_the_platform_origin_with_both_values_encoded) {
  EXPECT_EQ(signin::session_handoff_url("tk-123", "/app/x?y=1"),
            std::string(settings::kPlatformOrigin) + "/api/sso/session?ticket=tk-123&next=%2Fapp%2Fx%3Fy%3D1");
  EXPECT_EQ(signin::session_handoff_url("https://o.test", "a b&c", signin::safe_next_path("https://evil.test//x")),
            "https://o.test/api/sso/session?ticket=a%20b%26c&next=%2Fx");
}

}  // namespace
