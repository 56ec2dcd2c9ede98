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

struct Idn2Result {
  int rc = IDN2_OK;
  std::string text;
};

Idn2Result idn2_to_ascii(const std::string& label) {
  char* raw = nullptr;
  const int rc = idn2_to_ascii_8z(label.c_str(), &raw, IDN2_NONTRANSITIONAL);
  Idn2String out(raw);
  if (rc != IDN2_OK || !out) return {rc == IDN2_OK ? IDN2_MALLOC : rc, {}};
  return {IDN2_OK, out.get()};
}

// libidn2 applies two checks that UTS #46 leaves off here: the IDNA2008 hyphen rules (no "--" in
// the third and fourth position, no leading or trailing '-') and the 63-octet label limit. Labels
// it refuses for those reasons only are mapped and validated in a form that avoids them.
bool is_check_we_leave_off(int rc) {
  return rc == IDN2_2HYPHEN || rc == IDN2_HYPHEN_STARTEND || rc == IDN2_TOO_BIG_LABEL ||
         rc == IDN2_TOO_BIG_DOMAIN || rc == IDN2_PUNYCODE_BIG_OUTPUT;
}

// Stands in for '-' while libidn2 looks at a label: valid, maps to itself, composes with nothing.
constexpr char32_t kHyphenStandIn = 0x4E00;

// Points where a label may be cut without changing its mapping or normalization: before code points
// that never combine with what precedes them.
bool is_safe_cut_before(char32_t c) {
  return (c < 0x80 && c != '-' && c != '.') || (c >= 0xC0 && c <= 0x24F) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xAC00 && c <= 0xD7A3);
}

void append_label_code_points(std::u32string& out, const std::string& ascii_label_text) {
  size_t start = 0;
  while (true) {
    const size_t dot = ascii_label_text.find('.', start);
    const std::string_view part =
        std::string_view(ascii_label_text).substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    std::optional<std::u32string> decoded;
    if (starts_with_ace_prefix(part)) decoded = punycode_decode(part.substr(4));
    if (decoded) {
      out += *decoded;
    } else {
      for (char c : part) out += static_cast<char32_t>(c);
    }
    if (dot == std::string::npos) break;
    out += U'.';
    start = dot + 1;
  }
}

// UTS #46 mapping and validation of one label, through libidn2, in pieces short enough for it and
// with hyphens replaced. Empty when libidn2 refuses a piece.
std::optional<std::u32string> map_label_in_pieces(std::u32string code_points) {
  for (char32_t& c : code_points) {
    if (c == kHyphenStandIn) return std::nullopt;
    if (c == U'-' || c == 0xFE63 || c == 0xFF0D) c = kHyphenStandIn;  // the latter two map to '-'
  }
  constexpr size_t kPieceLength = 8;
  std::u32string mapped;
  size_t start = 0;
  while (start < code_points.size()) {
    size_t end = code_points.size();
    if (end - start > kPieceLength) {
      end = start + kPieceLength;
      while (end > start + 1 && !is_safe_cut_before(code_points[end])) --end;
      if (end == start + 1) {
        end = start + kPieceLength;
        while (end < code_points.size() && !is_safe_cut_before(code_points[end])) ++end;
      }
    }
    std::string piece;
    for (size_t i = start; i < end; ++i) append_utf8(piece, code_points[i]);
    const Idn2Result result = idn2_to_ascii(piece);
    if (result.rc != IDN2_OK) return std::nullopt;
    append_label_code_points(mapped, result.text);
    start = end;
  }
  for (char32_t& c : mapped) {
    if (c == kHyphenStandIn) c = U'-';
  }
  return mapped;
}

std::optional<std::string> encode_label(const std::u32string& mapped) {
  bool all_ascii = true;
  for (char32_t c : mapped) {
    if (c >= 0x80) all_ascii = false;
  }
  std::string out;
  if (all_ascii) {
    for (char32_t c : mapped) out += static_cast<char>(c);
    return out;
  }
  // A mapping may have produced '.', so encode label by label.
  size_t start = 0;
  while (true) {
    size_t dot = mapped.find(U'.', start);
    const std::u32string_view part =
        std::u32string_view(mapped).substr(start, dot == std::u32string::npos ? std::u32string::npos : dot - start);
    bool part_ascii = true;
    for (char32_t c : part) {
      if (c >= 0x80) part_ascii = false;
    }
    if (part_ascii) {
      for (char32_t c : part) out += static_cast<char>(c);
    } else {
      auto encoded = punycode_encode(part);
      if (!encoded) return std::nullopt;
      out += "xn--";
      out += *encoded;
    }
    if (dot == std::u32string::npos) break;
    out += '.';
    start = dot + 1;
  }
  return out;
}

std::optional<std::string> label_to_ascii(std::string_view label) {
  const Idn2Result direct = idn2_to_ascii(std::string(label));
  if (direct.rc == IDN2_OK) return direct.text;
  if (!is_check_we_leave_off(direct.rc)) return std::nullopt;

  if (is_ascii(label)) {
    // An A-label: it must decode to a label whose code points are all valid, that is, one that
    // mapping leaves as it is.
    std::string lower;
    append_lower(lower, label);
    auto decoded = punycode_decode(std::string_view(lower).substr(4));
    if (!decoded || decoded->empty()) return std::nullopt;
    bool all_ascii = true;
    for (char32_t c : *decoded) {
      if (c >= 0x80) all_ascii = false;
    }
    if (all_ascii) return std::nullopt;
    auto mapped = map_label_in_pieces(*decoded);
    if (!mapped || *mapped != *decoded) return std::nullopt;
    return lower;
  }
  auto mapped = map_label_in_pieces(utf8_to_code_points(label));
  if (!mapped) return std::nullopt;
  return encode_label(*mapped);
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
