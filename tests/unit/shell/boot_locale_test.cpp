/*
 * Checks how the window title and the boot language are chosen from LANGUAGE, LC_ALL, LC_MESSAGES
 * and LANG, and that the two choices follow different rules. The environment belongs to the whole
 * process, so the fixture saves and clears the four variables before each of its tests and
 * restores them afterwards. The tests that read no variables, on the title bytes and on
 * is_persian_locale, do without the fixture.
 */
#include "boot_locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace shell {
namespace {

// saved_ is matched to this array by index, so SetUp and TearDown must walk it in the same order.
const char* const kLocaleVars[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

// Gives each test its own locale environment and puts the process's back afterwards.
class LocaleEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kLocaleVars) {
      // getenv returns a pointer into the environment that a later setenv or unsetenv may
      // invalidate, so the value is copied before clear() runs. A null pointer becomes nullopt,
      // which keeps an unset variable apart from an empty one.
      const char* value = std::getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
    clear();
  }
  static void clear() {
    for (const char* name : kLocaleVars) unsetenv(name);
  }
  void TearDown() override {
    for (size_t i = 0; i < std::size(kLocaleVars); ++i) {
      // A variable that was absent has to be removed again, since setting it to "" would leave it
      // present for later tests.
      if (saved_[i]) {
        setenv(kLocaleVars[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kLocaleVars[i]);
      }
    }
  }

 private:
  std::vector<std::optional<std::string>> saved_;
};

// One row of the table: a null pointer leaves the variable unset, while "" sets it to an empty
// value.
struct LocaleCase {
  const char* name;
  const char* language;
  const char* lc_all;
  const char* lc_messages;
  const char* lang;
  // The title and the boot language are expected separately because one environment can give a
  // Persian title and another boot language: LANGUAGE "fa:en" with LANG "en_US.UTF-8" gives the
  // Persian title and "en".
  bool persian_title;
  const char* boot;
};

// Sets variables but never removes one, so the caller must run clear() first or values from the
// previous row remain.
void apply(const LocaleCase& c) {
  auto set = [](const char* name, const char* value) {
    if (value) setenv(name, value, 1);
  };
  set("LANGUAGE", c.language);
  set("LC_ALL", c.lc_all);
  set("LC_MESSAGES", c.lc_messages);
  set("LANG", c.lang);
}

TEST(WindowTitles, HaveTheirExactBytes) {
  // size() counts UTF-8 bytes, not letters. The Persian title is 14 bytes, then 3 for the joiner,
  // then 28 for the rest, which makes 45.
  EXPECT_EQ(kEnglishWindowTitle.size(), 21u);
  EXPECT_EQ(kPersianWindowTitle.size(), 45u);
  // "ماهواره" (7 letters, 14 bytes), then the zero-width non-joiner before the suffix "ها".
  EXPECT_EQ(kPersianWindowTitle.substr(14, 3), "\u200c");
  // The search starts just past the first joiner at bytes 14 to 16, so it proves there is no
  // second one.
  EXPECT_EQ(kPersianWindowTitle.find("\u200c", 17), std::string_view::npos);
  EXPECT_EQ(kPersianWindowTitle.substr(17), "ها و ریزماهواره");
}

TEST_F(LocaleEnv, TitleAndBootLanguageFollowTheLocaleVariables) {
  // For the title, a C, POSIX or "C."-prefixed locale gives English whatever LANGUAGE says;
  // otherwise LANGUAGE is consulted first, but it has no effect when no other variable is set. The
  // boot language ignores LANGUAGE and takes the first of LC_ALL, LC_MESSAGES and LANG whose
  // language part is two bytes long. With LC_ALL "eng", LC_MESSAGES "C" and LANG "fr_FR" that is
  // "fr". It does not trim, so "  fa_IR.UTF-8  " gives "".
  const LocaleCase cases[] = {
      {"nothing set", nullptr, nullptr, nullptr, nullptr, false, ""},
      {"only LANGUAGE persian", "fa", nullptr, nullptr, nullptr, false, ""},
      {"LANG persian", nullptr, nullptr, nullptr, "fa_IR.UTF-8", true, "fa"},
      {"LC_ALL C over persian LANG", nullptr, "C", nullptr, "fa_IR.UTF-8", false, "fa"},
      {"LC_ALL POSIX", nullptr, "POSIX", nullptr, "fa_IR.UTF-8", false, "fa"},
      {"LC_ALL C.UTF-8, LC_MESSAGES persian", nullptr, "C.UTF-8", "fa_IR", "en_US", false, "fa"},
      {"LC_ALL C.UTF-8, LANG persian", nullptr, "C.UTF-8", nullptr, "fa_IR.UTF-8", false, "fa"},
      {"C locale with persian LANGUAGE", "fa", "C", nullptr, nullptr, false, ""},
      {"LANGUAGE decides over english LANG", "fa:en", nullptr, nullptr, "en_US.UTF-8", true, "en"},
      {"LANGUAGE english over persian LANG", "en_US:fa", nullptr, nullptr, "fa_IR.UTF-8", false, "fa"},
      {"LANGUAGE colons only", ":::", nullptr, nullptr, "fa_IR.UTF-8", true, "fa"},
      {"LANGUAGE blank", "  \t ", nullptr, nullptr, "fa_IR.UTF-8", true, "fa"},
      {"LANGUAGE empty first pieces", " : :fa", nullptr, nullptr, "en_US", true, "en"},
      {"LANGUAGE piece trimmed", " \u00a0 fa_IR : en", nullptr, nullptr, "en_US", true, "en"},
      {"surrounding spaces trimmed for the title only", nullptr, nullptr, nullptr, "  fa_IR.UTF-8  ", true, ""},
      {"unicode white space trimmed", nullptr, nullptr, nullptr, "\u2003fa\u3000", true, ""},
      {"blank LC_ALL passed over for the title", nullptr, "   ", nullptr, "fa_IR", true, "fa"},
      {"empty LC_ALL passed over", nullptr, "", "", "fa", true, "fa"},
      {"LC_MESSAGES before LANG", nullptr, nullptr, "en_GB", "fa_IR", false, "en"},
      {"FA_ir", nullptr, nullptr, nullptr, "FA_ir", true, "fa"},
      {"fa-AF", nullptr, nullptr, nullptr, "fa-AF", true, "fa"},
      {"prs_AF", nullptr, nullptr, nullptr, "prs_AF", true, ""},
      {"pes", nullptr, nullptr, nullptr, "pes", true, ""},
      {"per", nullptr, nullptr, nullptr, "per", true, ""},
      {"fas", nullptr, nullptr, nullptr, "fas", true, ""},
      {"fa@latin", nullptr, nullptr, nullptr, "fa@latin", true, "fa"},
      {"farsi", nullptr, nullptr, nullptr, "farsi", false, ""},
      {"f", nullptr, nullptr, nullptr, "f", false, ""},
      {"en-GB", nullptr, nullptr, nullptr, "en-GB", false, "en"},
      {"eng", nullptr, nullptr, nullptr, "eng", false, ""},
      {"upper case boot language", nullptr, nullptr, nullptr, "DE_de", false, "de"},
      {"first two-letter code wins", nullptr, "eng", "C", "fr_FR", false, "fr"},
      {"C.UTF-8 alone", nullptr, "C.UTF-8", nullptr, nullptr, false, ""},
      {"lower-case c. is no C locale", "fa", "c.UTF-8", nullptr, nullptr, true, ""},
      {"Cx is no C locale", "fa", "Cx", nullptr, nullptr, true, "cx"},
      {"C found after trimming", "fa", " C ", nullptr, nullptr, false, ""},
  };
  for (const LocaleCase& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    apply(c);
    EXPECT_EQ(window_title_for_locale(), c.persian_title ? kPersianWindowTitle : kEnglishWindowTitle);
    EXPECT_EQ(boot_language(), c.boot);
  }
}

TEST_F(LocaleEnv, ValuesThatAreNotUtf8CountAsAbsent) {
  setenv("LC_ALL", "fa_IR\xff", 1);
  setenv("LANG", "en_US", 1);
  EXPECT_EQ(window_title_for_locale(), kEnglishWindowTitle);
  EXPECT_EQ(boot_language(), "en");

  // LC_ALL still holds its invalid value from above, so both LANGUAGE and LC_ALL have to be passed
  // over before LANG decides.
  setenv("LANGUAGE", "fa\xc3", 1);
  setenv("LANG", "en_US", 1);
  EXPECT_EQ(window_title_for_locale(), kEnglishWindowTitle);

  // Without this the broken LANGUAGE would stay set and the next step would no longer test LC_ALL
  // on its own.
  unsetenv("LANGUAGE");
  setenv("LC_ALL", "\xfe\xff", 1);
  setenv("LANG", "fa", 1);
  EXPECT_EQ(window_title_for_locale(), kPersianWindowTitle);
  EXPECT_EQ(boot_language(), "fa");
}

// The length rule applies to the lower-cased text in bytes: the Kelvin sign takes three bytes but
// lowers to one, so with "x" it makes the two-byte "kx". Each row overwrites LANG, and SetUp has
// already cleared the other variables.
TEST_F(LocaleEnv, BootLanguageLowerCasesFullUnicode) {
  const std::pair<const char*, const char*> cases[] = {
      {"\u212Ax_US", "kx"},            // KELVIN SIGN lowers to an ASCII k
      {"\u0391_GR", "\u03b1"},         // one Greek capital: two bytes
      {"\u0130", ""},                  // capital I with dot: i + combining dot, three bytes
      {"\u0130_TR", ""},
      {"I", ""},                       // one byte
      {"IT_it", "it"},
      {"\u00c9a", ""},                 // three bytes once lowered
  };
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(value);
    setenv("LANG", value, 1);
    EXPECT_EQ(boot_language(), expected);
  }
}

TEST(IsPersianLocale, ReadsTheLanguagePart) {
  // Surrounding blanks are trimmed, but an inner space does not end the language part, so "fa IR"
  // is not Persian. In the last row a combining accent follows the "a", so the part is longer than
  // "fa".
  const std::pair<const char*, bool> cases[] = {
      {"fa", true},        {"FA", true},          {"Fa_IR.UTF-8", true}, {"fa.UTF-8", true},
      {"fa@x", true},      {" fa ", true},        {"fas", true},         {"PER", true},
      {"pes_IR", true},    {"prs-AF", true},      {"", false},           {"   ", false},
      {"f", false},        {"far", false},        {"farsi", false},      {"fa IR", false},
      {"en_US", false},    {"_fa", false},        {"faz", false},        {"\u0066\u0061\u0301", false},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(is_persian_locale(text), expected);
  }
}

}  // namespace
}  // namespace shell
