// The letters the parser maps without asking libidn2 must come out as libidn2 maps them.
#include <gtest/gtest.h>
#include <idn2.h>

#include <memory>
#include <string>

#include "url/url.h"

namespace {

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x800) {
    out += static_cast<char>(0xc0 | (c >> 6));
  } else {
    out += static_cast<char>(0xe0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
  }
  out += static_cast<char>(0x80 | (c & 0x3f));
  return out;
}

std::string libidn2_host(const std::string& domain) {
  char* raw = nullptr;
  const int rc = idn2_to_ascii_8z(domain.c_str(), &raw, IDN2_NONTRANSITIONAL);
  std::unique_ptr<char, decltype(&idn2_free)> out(raw, idn2_free);
  return rc == IDN2_OK && out ? std::string(out.get()) : std::string("(refused)");
}

TEST(UrlIdna, LettersMappedWithoutLookupAgreeWithLibidn2) {
  const std::pair<char32_t, char32_t> ranges[] = {{0xC0, 0xFF}, {0x391, 0x3A9}, {0x3B1, 0x3C9}, {0x410, 0x44F}};
  for (auto [first, last] : ranges) {
    for (char32_t c = first; c <= last; ++c) {
      for (const std::string& domain : {"a" + utf8(c) + "b.com", utf8(c) + utf8(c) + "-x.com", "x" + utf8(c)}) {
        const auto url = url::parse("https://" + domain + "/");
        const std::string expected = libidn2_host(domain);
        if (expected == "(refused)") continue;  // the parser's own handling decides; not compared here
        ASSERT_TRUE(url.has_value()) << domain;
        EXPECT_EQ(url->host.value_or(""), expected) << "U+" << std::hex << static_cast<unsigned>(c);
      }
    }
  }
}

}  // namespace
