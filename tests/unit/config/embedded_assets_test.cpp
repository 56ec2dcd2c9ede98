/*
 * Checks that the embedded page decompresses to the placeholder file on disk, and that wrong paths
 * or damaged data give no value instead of a partial page. The file is read at run time through
 * the path in VESKO_PLACEHOLDER_PAGE and compared byte for byte. The last test fixes the layout of
 * that file itself.
 */
#include "config/app_context.h"
#include "config/embedded_asset_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Binary mode keeps line endings as stored, which the byte comparison needs. A file that can't be
// opened gives an empty string, so callers first assert that the text is not empty.
std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A final newline adds no empty last line, so ten lines that each end in a newline give ten
// entries.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

TEST(EmbeddedAssets, IndexHtmlIsThePlaceholderPageDecompressed) {
  const std::string page = read_file(VESKO_PLACEHOLDER_PAGE);
  ASSERT_FALSE(page.empty());
  auto served = config::compiled_assets().get("/index.html");
  ASSERT_TRUE(served.has_value());
  EXPECT_EQ(*served, page);
  // Stored compressed, not as the page itself.
  EXPECT_NE(std::string(reinterpret_cast<const char*>(config::generated::index_html_br),
                        config::generated::index_html_br_size),
            page);
}

// Lookup takes the path literally: no added slash, case folding, query removal or "./" clean-up.
TEST(EmbeddedAssets, EveryOtherPathGivesNothing) {
  const auto assets = config::compiled_assets();
  const char* const paths[] = {"",           "/",           "index.html",  "/index.htm",     "/INDEX.HTML",
                               "/index.html/", "/index.html?x", "//index.html", "/./index.html", "/dist-stub/index.html",
                               "/index.html\n"};
  for (const char* path : paths) EXPECT_FALSE(assets.get(path).has_value()) << "'" << path << "'";
  // The explicit length 12 takes in the null byte after the 11 characters; from a plain C string
  // the view would end before it and match the real path.
  EXPECT_FALSE(assets.get(std::string_view("/index.html\0", 12)).has_value());
}

TEST(EmbeddedAssets, ListsTheOnePathAndNoPolicyHashes) {
  const auto assets = config::compiled_assets();
  EXPECT_EQ(assets.list(), std::vector<std::string>{"/index.html"});
  EXPECT_TRUE(assets.global_csp_hashes().empty());
  EXPECT_TRUE(assets.page_csp_hashes().empty());
}

TEST(EmbeddedAssets, DamagedStoredDataGivesNothing) {
  const uint8_t* data = config::generated::index_html_br;
  const size_t size = config::generated::index_html_br_size;
  // Makes sure that size / 2 is neither zero nor the full size, so the truncated case really is
  // truncated.
  ASSERT_GT(size, 4u);
  // An entry is given a pointer and a size, so this copy and the garbage array are kept in scope
  // until the loop has finished.
  std::vector<uint8_t> with_trailing(data, data + size);
  with_trailing.push_back(0x00);
  const uint8_t garbage[] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  using Entry = config::EmbeddedAssets::Entry;
  const struct {
    const char* what;
    Entry entry;
  } cases[] = {
      {"truncated", Entry{data, size / 2}},
      {"empty", Entry{data, 0}},
      {"trailing byte", Entry{with_trailing.data(), with_trailing.size()}},
      {"not brotli", Entry{garbage, sizeof garbage}},
  };
  for (const auto& c : cases) {
    config::EmbeddedAssets assets({{"/index.html", c.entry}});
    EXPECT_FALSE(assets.get("/index.html").has_value()) << c.what;
  }
}

TEST(PlaceholderPage, IsAnEmptyDocumentWithAnEightLineComment) {
  const std::string page = read_file(VESKO_PLACEHOLDER_PAGE);
  ASSERT_FALSE(page.empty());
  EXPECT_EQ(page.back(), '\n');
  EXPECT_EQ(page.find('\r'), std::string::npos);
  const auto lines = lines_of(page);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "<!doctype html>");
  EXPECT_TRUE(lines[1].starts_with("<!--"));
  EXPECT_TRUE(lines[8].ends_with("-->"));
  for (size_t i = 1; i <= 8; ++i) {
    if (i > 1) {
      EXPECT_EQ(lines[i].find("<!--"), std::string::npos);
    }
    if (i < 8) {
      EXPECT_EQ(lines[i].find("-->"), std::string::npos);
    }
  }
  EXPECT_EQ(lines[9], "<html><body></body></html>");
  EXPECT_EQ(page.find("vesko."), std::string::npos);  // names no host
  EXPECT_EQ(page.find("<script"), std::string::npos);
}
