#include "url/idna.h"

#include <idn2.h>

#include <memory>
#include <vector>

#include "url/punycode.h"

namespace url::detail {

namespace {

struct Idn2Free {
  void operator()(char* p) const { idn2_free(p); }
};
using Idn2String = std::unique_ptr<char, Idn2Free>;

bool is_ascii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

void append_lower(std::string& out, std::string_view s) {
  for (char c : s) out += ascii_lower(c);
}

bool starts_with_ace_prefix(std::string_view label) {
  return label.size() >= 4 && ascii_lower(label[0]) == 'x' && ascii_lower(label[1]) == 'n' &&
         label[2] == '-' && label[3] == '-';
}

// Label separators before mapping: '.', U+3002, U+FF0E and U+FF61 all map to '.'.
size_t separator_length_at(std::string_view s, size_t i) {
  if (s[i] == '.') return 1;
  if (s.size() - i >= 3) {
    const std::string_view three = s.substr(i, 3);
    if (three == "\xE3\x80\x82" || three == "\xEF\xBC\x8E" || three == "\xEF\xBD\xA1") return 3;
  }
  return 0;
}

std::optional<std::string> idn2_label_to_ascii(const std::string& label) {
  char* raw = nullptr;
  const int rc = idn2_to_ascii_8z(label.c_str(), &raw, IDN2_NONTRANSITIONAL);
  Idn2String out(raw);
  if (rc != IDN2_OK || !out) return std::nullopt;
  return std::string(out.get());
}

// libidn2 also applies the IDNA2008 hyphen rules (no "--" in the third and fourth position, no
// leading or trailing '-'), which UTS #46 leaves off here. For such a label, run it through libidn2
// with each hyphen replaced by a code point that is valid, maps to itself and composes with
// nothing, then put the hyphens back.
constexpr char32_t kHyphenStandIn = 0x4E00;
constexpr std::string_view kHyphenStandInUtf8 = "\xE4\xB8\x80";

std::optional<std::string> label_to_ascii_ignoring_hyphen_rules(std::string_view label) {
  std::string variant;
  if (is_ascii(label) && starts_with_ace_prefix(label)) {
    std::string lower;
    append_lower(lower, label.substr(4));
    auto decoded = punycode_decode(lower);
    if (!decoded) return std::nullopt;
    for (char32_t& c : *decoded) {
      if (c == kHyphenStandIn) return std::nullopt;
      if (c == '-') c = kHyphenStandIn;
    }
    auto encoded = punycode_encode(*decoded);
    if (!encoded) return std::nullopt;
    variant = "xn--" + *encoded;
  } else {
    if (label.find(kHyphenStandInUtf8) != std::string_view::npos) return std::nullopt;
    for (size_t i = 0; i < label.size();) {
      const std::string_view rest = label.substr(i);
      if (rest[0] == '-') {
        variant += kHyphenStandInUtf8;
        i += 1;
      } else if (rest.starts_with("\xEF\xB9\xA3") || rest.starts_with("\xEF\xBC\x8D")) {
        // U+FE63 SMALL HYPHEN-MINUS and U+FF0D FULLWIDTH HYPHEN-MINUS map to '-'.
        variant += kHyphenStandInUtf8;
        i += 3;
      } else {
        variant += rest[0];
        i += 1;
      }
    }
  }
  auto result = idn2_label_to_ascii(variant);
  if (!result || !starts_with_ace_prefix(*result)) return std::nullopt;
  auto decoded = punycode_decode(std::string_view(*result).substr(4));
  if (!decoded) return std::nullopt;
  bool all_ascii = true;
  for (char32_t& c : *decoded) {
    if (c == kHyphenStandIn) c = '-';
    if (c >= 0x80) all_ascii = false;
  }
  if (all_ascii) {
    std::string out;
    for (char32_t c : *decoded) out += static_cast<char>(c);
    return out;
  }
  auto encoded = punycode_encode(*decoded);
  if (!encoded) return std::nullopt;
  return "xn--" + *encoded;
}

std::optional<std::string> label_to_ascii(std::string_view label) {
  const std::string text(label);
  char* raw = nullptr;
  const int rc = idn2_to_ascii_8z(text.c_str(), &raw, IDN2_NONTRANSITIONAL);
  Idn2String out(raw);
  if (rc == IDN2_OK && out) return std::string(out.get());
  if (rc == IDN2_2HYPHEN || rc == IDN2_HYPHEN_STARTEND) return label_to_ascii_ignoring_hyphen_rules(label);
  return std::nullopt;
}

// Code points of right-to-left scripts (bidi classes R and AL, and the Arabic digits of class AN).
bool is_right_to_left(char32_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
         (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
}

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_alnum(char c) { return is_ascii_alpha(c) || (c >= '0' && c <= '9'); }

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain) {
  if (domain.find('\0') != std::string_view::npos) return std::nullopt;
  const bool ascii = is_ascii(domain);
  bool has_ace_label = false;
  if (ascii) {
    for (size_t start = 0; start <= domain.size();) {
      const size_t dot = domain.find('.', start);
      const size_t end = dot == std::string_view::npos ? domain.size() : dot;
      if (starts_with_ace_prefix(domain.substr(start, end - start))) has_ace_label = true;
      if (dot == std::string_view::npos) break;
      start = dot + 1;
    }
    if (!has_ace_label) {
      std::string out;
      out.reserve(domain.size());
      append_lower(out, domain);
      return out;
    }
  }

  // Label by label: plain ASCII labels only need lower-casing, the others go through libidn2.
  std::string out;
  std::vector<std::pair<size_t, size_t>> ascii_labels;  // offset and length in `out`
  bool bidi_domain = false;
  size_t start = 0;
  while (true) {
    size_t end = start;
    size_t separator = 0;
    while (end < domain.size() && (separator = separator_length_at(domain, end)) == 0) ++end;
    const std::string_view label = domain.substr(start, end - start);
    const size_t label_offset = out.size();
    if (is_ascii(label) && !starts_with_ace_prefix(label)) {
      append_lower(out, label);
    } else {
      auto converted = label_to_ascii(label);
      if (!converted) return std::nullopt;
      out += *converted;
    }
    // The converted text may hold several labels when a code point maps to text with a '.'.
    const std::string_view written = std::string_view(out).substr(label_offset);
    for (size_t s = 0; s <= written.size();) {
      const size_t dot = written.find('.', s);
      const size_t e = dot == std::string_view::npos ? written.size() : dot;
      const std::string_view part = written.substr(s, e - s);
      if (starts_with_ace_prefix(part)) {
        if (auto decoded = punycode_decode(part.substr(4))) {
          for (char32_t c : *decoded) {
            if (is_right_to_left(c)) bidi_domain = true;
          }
        }
      } else if (!part.empty()) {
        ascii_labels.emplace_back(label_offset + s, part.size());
      }
      if (dot == std::string_view::npos) break;
      s = dot + 1;
    }
    if (end >= domain.size()) break;
    out += '.';
    start = end + separator;
  }

  // In a domain with a right-to-left label every label must pass the bidi rule; for an ASCII label
  // that means it starts with a letter and ends with a letter or digit.
  if (bidi_domain) {
    for (auto [offset, length] : ascii_labels) {
      const std::string_view part = std::string_view(out).substr(offset, length);
      if (!is_ascii_alpha(part.front()) || !is_ascii_alnum(part.back())) return std::nullopt;
    }
  }
  return out;
}

}  // namespace url::detail
