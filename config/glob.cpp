// Label globs: '*' matches any run of characters, everything else matches itself.
#include "config/access_grant.h"

namespace config {

Glob::Glob(std::string pattern) : pattern_(std::move(pattern)) {}

bool Glob::matches(std::string_view text) const {
  const std::string_view pattern = pattern_;
  size_t p = 0, t = 0;
  size_t star = std::string_view::npos;  // position of the last '*' seen
  size_t resume = 0;                     // text position that '*' has swallowed up to
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;  // let the last '*' take one more character
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace config
