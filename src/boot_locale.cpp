#include "boot_locale.h"

#include "base/utf8.h"

#include <glib.h>

#include <array>
#include <cstdlib>
#include <optional>

namespace shell {
namespace {

// A locale variable's value; unset and not valid UTF-8 both count as absent.
std::optional<std::string> locale_var(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !base::is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

std::string_view language_part(std::string_view text) {
  return text.substr(0, text.find_first_of("-.@_"));
}

void append_utf8(std::string& out, gunichar c) {
  char buffer[6];
  out.append(buffer, static_cast<size_t>(g_unichar_to_utf8(c, buffer)));
}

// Full Unicode lower-casing, independent of the process locale. The one unconditional multi-character
// mapping is U+0130; the context rule for a final sigma picks between two letters of the same length,
// and a language code is only ever compared by its length and its two bytes, so it is not needed here.
std::string lower_case(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // The text is valid UTF-8: the locale variables are checked when read.
  for (const char* p = text.data(); p < text.data() + text.size(); p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (c == 0x0130) {
      out += "i\u0307";
    } else {
      append_utf8(out, g_unichar_tolower(c));
    }
  }
  return out;
}

}  // namespace

bool is_persian_locale(std::string_view text) {
  std::string_view trimmed = text;
  if (base::is_valid_utf8(text)) trimmed = base::trim_unicode_space(text);
  if (trimmed.empty()) return false;
  std::string language(language_part(trimmed));
  for (char& c : language) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return language == "fa" || language == "fas" || language == "per" || language == "pes" || language == "prs";
}

std::string window_title_for_locale() {
  const std::optional<std::string> language_var = locale_var("LANGUAGE");
  std::optional<std::string> locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (auto value = locale_var(name)) {
      std::string_view trimmed = base::trim_unicode_space(*value);
      if (!trimmed.empty()) {
        locale = std::string(trimmed);
        break;
      }
    }
  }
  if (!locale) return std::string(kEnglishWindowTitle);
  if (*locale == "C" || *locale == "POSIX" || locale->starts_with("C.")) return std::string(kEnglishWindowTitle);

  std::string_view language = *locale;
  if (language_var) {
    std::string_view list = base::trim_unicode_space(*language_var);
    while (!list.empty()) {
      const size_t colon = list.find(':');
      std::string_view piece = base::trim_unicode_space(list.substr(0, colon));
      if (!piece.empty()) {
        language = piece;
        break;
      }
      if (colon == std::string_view::npos) break;
      list.remove_prefix(colon + 1);
    }
  }
  return std::string(is_persian_locale(language) ? kPersianWindowTitle : kEnglishWindowTitle);
}

std::string boot_language() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const std::optional<std::string> value = locale_var(name);
    if (!value) continue;
    std::string lowered = lower_case(language_part(*value));
    if (lowered.size() == 2) return lowered;
  }
  return {};
}

}  // namespace shell
