// Semantic version texts: MAJOR.MINOR.PATCH[-PRE.RELEASE][+BUILD.META].
#include "config/app_context.h"

#include <charconv>

namespace config {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// A decimal number without leading zeros that fits in 64 bits.
std::optional<uint64_t> numeric(std::string_view s) {
  if (s.empty() || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  for (char c : s) {
    if (!is_digit(c)) return std::nullopt;
  }
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Dot-separated non-empty identifiers; a numeric pre-release identifier has no leading zero.
bool valid_identifiers(std::string_view s, bool pre_release) {
  if (s.empty()) return false;
  size_t start = 0;
  while (true) {
    size_t dot = s.find('.', start);
    std::string_view part = s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (part.empty()) return false;
    bool all_digits = true;
    for (char c : part) {
      if (!is_identifier_char(c)) return false;
      all_digits = all_digits && is_digit(c);
    }
    if (pre_release && all_digits && part.size() > 1 && part[0] == '0') return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
  std::string_view core = text;
  std::string_view build, pre;
  bool has_build = false, has_pre = false;
  if (size_t plus = core.find('+'); plus != std::string_view::npos) {
    build = core.substr(plus + 1);
    core = core.substr(0, plus);
    has_build = true;
  }
  if (size_t dash = core.find('-'); dash != std::string_view::npos) {
    pre = core.substr(dash + 1);
    core = core.substr(0, dash);
    has_pre = true;
  }
  if (has_build && !valid_identifiers(build, false)) return std::nullopt;
  if (has_pre && !valid_identifiers(pre, true)) return std::nullopt;

  size_t first = core.find('.');
  if (first == std::string_view::npos) return std::nullopt;
  size_t second = core.find('.', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  auto major = numeric(core.substr(0, first));
  auto minor = numeric(core.substr(first + 1, second - first - 1));
  auto patch = numeric(core.substr(second + 1));
  if (!major || !minor || !patch) return std::nullopt;
  return SemVer{*major, *minor, *patch, std::string(pre), std::string(build)};
}

}  // namespace config
