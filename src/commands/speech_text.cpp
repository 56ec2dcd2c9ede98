#include "commands/speech_text.h"

#include <algorithm>
#include <cmath>

namespace shell {
namespace {

// Length of the UTF-8 sequence that starts with `lead` and is complete and valid in `rest`; 1 for an
// invalid byte, so every byte is counted exactly once.
size_t sequence_length(std::string_view rest) {
  const auto lead = static_cast<unsigned char>(rest[0]);
  size_t len = 1;
  char32_t min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4, min = 0x10000;
  } else {
    return 1;
  }
  if (rest.size() < len) return 1;
  char32_t cp = lead & (0x7F >> len);
  for (size_t i = 1; i < len; ++i) {
    const auto c = static_cast<unsigned char>(rest[i]);
    if ((c & 0xC0) != 0x80) return 1;
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 1;
  return len;
}

// Decodes the scalar at the front of `rest`; U+FFFD for an invalid byte.
char32_t scalar_at(std::string_view rest, size_t len) {
  const auto lead = static_cast<unsigned char>(rest[0]);
  if (len == 1) return lead < 0x80 ? lead : 0xFFFD;
  char32_t cp = lead & (0x7F >> len);
  for (size_t i = 1; i < len; ++i) cp = (cp << 6) | (static_cast<unsigned char>(rest[i]) & 0x3F);
  return cp;
}

// The Unicode White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

std::string_view first_scalars(std::string_view text, size_t max_scalars) {
  size_t pos = 0;
  for (size_t n = 0; n < max_scalars && pos < text.size(); ++n) pos += sequence_length(text.substr(pos));
  return text.substr(0, pos);
}

bool is_blank(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    const size_t len = sequence_length(text.substr(pos));
    if (!is_white_space(scalar_at(text.substr(pos), len))) return false;
    pos += len;
  }
  return true;
}

int speech_rate_value(float rate) {
  // In 32-bit floats throughout, halves away from zero (std::round), then clamped.
  const float clamped = std::clamp(rate, 0.1f, 2.0f);
  const float scaled = std::round((clamped - 1.0f) * 100.0f);
  if (std::isnan(scaled)) return 0;
  return std::clamp(static_cast<int>(scaled), -100, 100);
}

std::string_view language_part(std::string_view lang) {
  return lang.substr(0, std::min(lang.find_first_of("-_"), lang.size()));
}

std::vector<std::string> speak_arguments(std::string_view text, const std::optional<std::string>& lang, float rate) {
  std::vector<std::string> args{"-r", std::to_string(speech_rate_value(rate))};
  if (lang) {
    args.emplace_back("-l");
    args.emplace_back(language_part(*lang));
  }
  args.emplace_back("--");
  args.emplace_back(text);
  return args;
}

}  // namespace shell
