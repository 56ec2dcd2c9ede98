#include "commands/speech_text.h"

#include "base/utf8.h"

#include <algorithm>
#include <cmath>

namespace shell {
namespace {

// Each invalid byte counts as one character of its own, so every byte is counted exactly once.
size_t sequence_length(std::string_view rest) { return std::max<size_t>(base::char_length(rest), 1); }

}  // namespace

std::string_view first_scalars(std::string_view text, size_t max_scalars) {
  size_t pos = 0;
  for (size_t n = 0; n < max_scalars && pos < text.size(); ++n) pos += sequence_length(text.substr(pos));
  return text.substr(0, pos);
}

bool is_blank(std::string_view text) { return base::trim_unicode_space(text).empty(); }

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
