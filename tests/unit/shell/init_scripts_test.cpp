/*
 * Checks the scripts injected into new windows: js_quote turns text into a JavaScript string
 * literal, and the script builders place such literals in assignments ahead of the page bridge.
 * The main window gets the panel address and the boot language; an opened window gets the address
 * alone.
 */
#include "init_scripts.h"
#include "panel.h"

#include <gtest/gtest.h>

#include <string>

namespace shell {
namespace {

TEST(JsQuote, EscapesAsAJavaScriptStringLiteral) {
  const std::pair<std::string, std::string> cases[] = {
      {"", R"("")"},
      {"fa", R"("fa")"},
      {"https://app.vesko.test/app/satellites?standalone=1&sv=1.0.0.12",
       R"("https://app.vesko.test/app/satellites?standalone=1&sv=1.0.0.12")"},
      {"a\"b", R"("a\"b")"},
      {"a\\b", R"("a\\b")"},
      {"it's", R"("it's")"},
      {"\t\r\n", R"("\t\r\n")"},
      {std::string("a\0b", 3), R"("a\0b")"},
      {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
      {"</script>", R"("</script>")"},
      {"\u0648\u0633\u06a9\u0648", "\"\u0648\u0633\u06a9\u0648\""},  // printable non-ASCII stands
      {"\u00e9\U0001F600", "\"\u00e9\U0001F600\""},
      {"a\u0301", R"("a\u{301}")"},         // combining mark
      {"\u200c\u200b", R"("\u{200c}\u{200b}")"},  // format characters
      {"\u2028\u2029", R"("\u{2028}\u{2029}")"},  // line and paragraph separators
      {"\u00a0\u3000 ", R"("\u{a0}\u{3000} ")"},  // spaces other than the space
      {"\u0085", R"("\u{85}")"},
      {"\ue000", R"("\u{e000}")"},          // private use
      {"\xff", R"("\u{fffd}")"},            // not UTF-8
  };
  for (const auto& [text, quoted] : cases) {
    SCOPED_TRACE(quoted);
    EXPECT_EQ(js_quote(text), quoted);
  }
}

TEST(InitScripts, MainWindowSetsPanelAndBootLanguageThenRunsTheBridge) {
  const std::string bridge(page_script_bridge());
  // An empty bridge would let the comparisons below pass without showing that it is appended.
  ASSERT_FALSE(bridge.empty());
  EXPECT_EQ(main_window_init_script(default_panel_url(), "fa"),
            "window.__VK_PANEL_URL=\"https://app.vesko.test/app/satellites?standalone=1&sv=1.0.0.12\";\n"
            "window.__VK_BOOT_LANG=\"fa\";\n" +
                bridge);
  EXPECT_EQ(main_window_init_script("https://APP.vesko.test:8443/x", ""),
            "window.__VK_PANEL_URL=\"https://APP.vesko.test:8443/x\";\nwindow.__VK_BOOT_LANG=\"\";\n" + bridge);
}

TEST(InitScripts, OpenedWindowSetsOnlyThePanelAddress) {
  const std::string bridge(page_script_bridge());
  const std::string script = opened_window_init_script(default_panel_url());
  EXPECT_EQ(script,
            "window.__VK_PANEL_URL=\"https://app.vesko.test/app/satellites?standalone=1&sv=1.0.0.12\";\n" + bridge);
  // The search includes the '=', so the bridge may mention the name without failing this check.
  EXPECT_EQ(script.find("__VK_BOOT_LANG="), std::string::npos);
}

TEST(InitScripts, QuotesHostileValues) {
  const std::string script = main_window_init_script("x\";alert(1);//", "\n");
  // The quote inside the address comes out as \" and the newline as \n, so neither ends its
  // literal and alert(1) stays plain text.
  EXPECT_TRUE(script.starts_with("window.__VK_PANEL_URL=\"x\\\";alert(1);//\";\nwindow.__VK_BOOT_LANG=\"\\n\";\n"))
      << script.substr(0, 80);
}

}  // namespace
}  // namespace shell
