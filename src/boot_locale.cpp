#include "boot_locale.h"

#include <glib.h>

#include <array>
#include <cstdlib>
#include <optional>

namespace shell {
namespace {

// Decodes the code point that starts at text[i]; the text is valid UTF-8.
char32_t decode_at(std::string_view text, size_t i, size_t& length) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    length = 1;
    return lead;
  }
  if (lead < 0xE0) {
    length = 2;
    return (char32_t(lead & 0x1F) << 6) | (byte(1) & 0x3F);
  }
  if (lead < 0xF0) {
    length = 3;
    return (char32_t(lead & 0x0F) << 12) | (char32_t(byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
  }
  length = 4;
  return (char32_t(lead & 0x07) << 18) | (char32_t(byte(1) & 0x3F) << 12) | (char32_t(byte(2) & 0x3F) << 6) |
         (byte(3) & 0x3F);
}

bool is_unicode_white_space(char32_t c) {
  if ((c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680) return true;
  if (c >= 0x2000 && c <= 0x200A) return true;
  return c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Trims Unicode White_Space from both ends of valid UTF-8 text.
std::string_view trim(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    size_t length = 0;
    if (!is_unicode_white_space(decode_at(text, begin, length))) break;
    begin += length;
  }
  size_t end = text.size();
  while (end > begin) {
    size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    size_t length = 0;
    if (!is_unicode_white_space(decode_at(text, start, length))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

// A locale variable's value; unset and not valid UTF-8 both count as absent.
std::optional<std::string> locale_var(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !g_utf8_validate(value, -1, nullptr)) return std::nullopt;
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
  for (size_t i = 0; i < text.size();) {
    size_t length = 0;
    const char32_t c = decode_at(text, i, length);
    i += length;
    if (c == 0x0130) {
      out += "i\u0307";
    } else {
      append_utf8(out, g_unichar_tolower(static_cast<gunichar>(c)));
    }
  }
  return out;
}

}  // namespace

bool is_persian_locale(std::string_view text) {
  std::string_view trimmed = text;
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) trimmed = trim(text);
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
      std::string_view trimmed = trim(*value);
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
    std::string_view list = trim(*language_var);
    while (!list.empty()) {
      const size_t colon = list.find(':');
      std::string_view piece = trim(list.substr(0, colon));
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
