#include "url/idna.h"

#include <idn2.h>

#include <memory>
#include <vector>

#include "base/result.h"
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

bool is_bidi_mark(char32_t c) {
  return (c >= 0x591 && c <= 0x5C7 && c != 0x5BE && c != 0x5C0 && c != 0x5C3 && c != 0x5C6) ||
         (c >= 0x610 && c <= 0x61A) || (c >= 0x64B && c <= 0x65F) || c == 0x670 || (c >= 0x6D6 && c <= 0x6DC) ||
         (c >= 0x6DF && c <= 0x6E4) || (c >= 0x6E7 && c <= 0x6E8) || (c >= 0x6EA && c <= 0x6ED);
}
bool is_arabic_indic_digit(char32_t c) { return c >= 0x660 && c <= 0x669; }
bool is_european_digit(char32_t c) { return (c >= '0' && c <= '9') || (c >= 0x6F0 && c <= 0x6F9); }

bool is_right_to_left(char32_t c);

// libidn2's lookup with UTS #46 non-transitional mapping. The A-label round trip is left off: with
// it libidn2 also applies IDNA2008's own rules to A-labels, and its decoder refuses basic code
// points other than letters, digits and '-'. Without it, an A-label is checked against UTS #46.
// The error is libidn2's return code.
base::Result<std::string, int> idn2_to_ascii(const std::string& label) {
  char* raw = nullptr;
  const int rc = idn2_to_ascii_8z(label.c_str(), &raw, IDN2_NONTRANSITIONAL | IDN2_NO_ALABEL_ROUNDTRIP);
  Idn2String out(raw);
  if (rc != IDN2_OK || !out) return base::fail(rc == IDN2_OK ? IDN2_MALLOC : rc);
  return std::string(out.get());
}

bool all_ascii(std::u32string_view s) {
  for (char32_t c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

// Code points of libidn2's answer: A-labels decoded, '.' kept.
std::optional<std::u32string> code_points_of_answer(const std::string& answer) {
  std::u32string out;
  size_t start = 0;
  while (true) {
    const size_t dot = answer.find('.', start);
    const std::string_view part =
        std::string_view(answer).substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (starts_with_ace_prefix(part)) {
      auto decoded = punycode_decode(part.substr(4));
      if (!decoded) return std::nullopt;
      out += *decoded;
    } else {
      for (char c : part) out += static_cast<char32_t>(c);
    }
    if (dot == std::string::npos) break;
    out += U'.';
    start = dot + 1;
  }
  return out;
}

std::string utf8_of(std::u32string_view cps) {
  std::string out;
  for (char32_t c : cps) append_utf8(out, c);
  return out;
}

// For labels libidn2 refuses only because of checks that UTS #46 leaves off here, the label is
// mapped and checked again in a form that avoids those checks:
// - the IDNA2008 hyphen rules (no "--" in the third and fourth position, no leading or trailing
//   '-'): each hyphen is replaced by a stand-in while libidn2 looks at the label;
// - the 63-octet label limit: the label goes to libidn2 in pieces;
// - IDNA2008's DISALLOWED and CONTEXTO rules for U-labels (symbols such as U+2603): the mapping is
//   taken code point by code point and the result checked as an A-label, which libidn2 checks
//   against UTS #46 only.
bool is_check_we_leave_off(int rc) {
  return rc == IDN2_2HYPHEN || rc == IDN2_HYPHEN_STARTEND || rc == IDN2_TOO_BIG_LABEL ||
         rc == IDN2_TOO_BIG_DOMAIN || rc == IDN2_PUNYCODE_BIG_OUTPUT || rc == IDN2_DISALLOWED ||
         rc == IDN2_CONTEXTO || rc == IDN2_CONTEXTO_NO_RULE;
}

// Stands in for '-': valid, maps to itself, composes with nothing, a starter.
constexpr char32_t kStandIn = 0x4E00;

// Points where a label may be cut without changing its mapping, normalization or the checks on
// the pieces: before code points that never combine with what precedes them.
bool is_safe_cut_before(char32_t c) {
  return (c < 0x80 && c != '.') || (c >= 0xC0 && c <= 0x24F) || c == 0x2603 || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xAC00 && c <= 0xD7A3);
}

template <typename OnPiece>
bool for_each_piece(std::u32string_view cps, OnPiece on_piece) {
  constexpr size_t kPieceLength = 8;
  size_t start = 0;
  while (start < cps.size()) {
    size_t end = cps.size();
    if (end - start > kPieceLength) {
      end = start + kPieceLength;
      while (end > start + 1 && !is_safe_cut_before(cps[end])) --end;
      if (end == start + 1) {
        end = start + kPieceLength;
        while (end < cps.size() && !is_safe_cut_before(cps[end])) ++end;
      }
    }
    if (!on_piece(cps.substr(start, end - start))) return false;
    start = end;
  }
  return true;
}

// Whether libidn2 takes `cps` (non-ASCII, already mapped) as the content of an A-label; the error is
// libidn2's return code.
base::Result<void, int> check_as_a_label(std::u32string_view cps) {
  auto encoded = punycode_encode(cps);
  if (!encoded) return base::fail(IDN2_PUNYCODE_BIG_OUTPUT);
  TRY(idn2_to_ascii("xn--" + *encoded));
  return {};
}

bool is_too_long(int rc) {
  return rc == IDN2_TOO_BIG_LABEL || rc == IDN2_TOO_BIG_DOMAIN || rc == IDN2_PUNYCODE_BIG_OUTPUT ||
         rc == IDN2_PUNYCODE_BAD_INPUT;
}

// The mapping of one code point: the U-label lookup, alone or after the stand-in (which keeps a
// mark from leading the label), where libidn2 allows the result; else the code point itself when
// it is valid.
std::optional<std::u32string> map_code_point(char32_t c) {
  if (c < 0x80) return std::u32string(1, (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c);
  for (const std::u32string& probe : {std::u32string{c}, std::u32string{kStandIn, c}}) {
    const auto looked_up = idn2_to_ascii(utf8_of(probe));
    if (!looked_up) continue;
    auto mapped = code_points_of_answer(looked_up.value());
    if (!mapped) return std::nullopt;
    if (probe.size() == 1) return mapped;
    if (!mapped->empty() && (*mapped)[0] == kStandIn) return mapped->substr(1);
  }
  if (check_as_a_label(std::u32string{kStandIn, c})) return std::u32string(1, c);
  return std::nullopt;
}

// libidn2's A-label check leaves the bidi rule out, so labels mapped here that hold right-to-left
// code points get it here, with the classes we can tell apart; anything else fails.
bool passes_bidi_rule_as_right_to_left(std::u32string_view label) {
  bool european = false;
  bool arabic = false;
  for (char32_t c : label) {
    const bool known = is_right_to_left(c) || is_bidi_mark(c) || is_european_digit(c) || c == 0x2603;
    if (c < 0x80 ? ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) : !known) {
      return false;  // a left-to-right letter, or a class we do not know
    }
    european = european || is_european_digit(c);
    arabic = arabic || is_arabic_indic_digit(c);
  }
  if (european && arabic) return false;
  const char32_t first = label.front();
  if (!is_right_to_left(first) || is_bidi_mark(first) || is_arabic_indic_digit(first) || is_european_digit(first)) {
    return false;
  }
  size_t last = label.size();
  while (last > 0 && is_bidi_mark(label[last - 1])) --last;
  if (last == 0) return false;
  const char32_t end = label[last - 1];
  return (is_right_to_left(end) && !(end >= 0x600 && end <= 0x605)) || is_european_digit(end);
}

// UTS #46 validity of one mapped label (hyphens as the stand-in) through libidn2's A-label check.
// '-' and ASCII other than letters and digits, which libidn2's decoder refuses, are checked as
// U+2603: valid, and of the same standing for the bidi rule (ES and ON are allowed and disallowed
// at the same places).
bool is_valid_mapped_label(std::u32string_view label) {
  if (all_ascii(label)) return true;
  std::u32string checked(label);
  for (char32_t& c : checked) {
    const bool letter_or_digit = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (c == kStandIn || (c < 0x80 && !letter_or_digit)) c = 0x2603;
  }
  bool right_to_left = false;
  for (char32_t c : checked) right_to_left = right_to_left || is_right_to_left(c);
  if (right_to_left && !passes_bidi_rule_as_right_to_left(checked)) return false;
  const auto checked_whole = check_as_a_label(checked);
  if (checked_whole) return true;
  if (!is_too_long(checked_whole.error())) return false;
  return for_each_piece(checked, [](std::u32string_view piece) {
    return all_ascii(piece) || check_as_a_label(piece).ok();
  });
}

// UTS #46 mapping and validation of one label through libidn2, hyphens replaced by the stand-in.
std::optional<std::u32string> map_and_check(std::u32string cps) {
  for (char32_t& c : cps) {
    if (c == kStandIn) return std::nullopt;
    if (c == U'-' || c == 0xFE63 || c == 0xFF0D) c = kStandIn;  // the latter two map to '-'
  }
  auto map_piece = [](std::u32string_view piece, std::u32string& mapped) {
    const auto looked_up = idn2_to_ascii(utf8_of(piece));
    if (looked_up) {
      auto piece_mapped = code_points_of_answer(looked_up.value());
      if (!piece_mapped) return false;
      mapped += *piece_mapped;
      return true;
    }
    if (!is_check_we_leave_off(looked_up.error()) && looked_up.error() != IDN2_BIDI) return false;
    for (char32_t c : piece) {
      auto one = map_code_point(c);
      if (!one) return false;
      mapped += *one;
    }
    return true;
  };
  std::u32string mapped;
  if (!map_piece(cps, mapped)) {
    mapped.clear();
    if (!for_each_piece(cps, [&](std::u32string_view piece) { return map_piece(piece, mapped); })) {
      return std::nullopt;
    }
  }

  // A mapping may produce '.'; check each label.
  size_t start = 0;
  while (start <= mapped.size()) {
    size_t dot = mapped.find(U'.', start);
    if (dot == std::u32string::npos) dot = mapped.size();
    if (!is_valid_mapped_label(std::u32string_view(mapped).substr(start, dot - start))) return std::nullopt;
    start = dot + 1;
  }
  for (char32_t& c : mapped) {
    if (c == kStandIn) c = U'-';
  }
  return mapped;
}

// An A-label (lower case, with its "xn--") must decode to a non-ASCII label whose code points are
// all valid, that is, one that mapping leaves as it is.
std::optional<std::string> checked_a_label(std::string lower) {
  auto decoded = punycode_decode(std::string_view(lower).substr(4));
  if (!decoded || decoded->empty() || all_ascii(*decoded)) return std::nullopt;
  auto mapped = map_and_check(*decoded);
  if (!mapped || *mapped != *decoded) return std::nullopt;
  return lower;
}

// The ASCII form of mapped code points, label by label.
std::optional<std::string> encode_mapped(const std::u32string& mapped) {
  std::string out;
  size_t start = 0;
  while (true) {
    const size_t dot = mapped.find(U'.', start);
    const std::u32string_view part =
        std::u32string_view(mapped).substr(start, dot == std::u32string::npos ? std::u32string::npos : dot - start);
    if (all_ascii(part)) {
      std::string ascii_part;
      for (char32_t c : part) ascii_part += static_cast<char>(c);
      if (starts_with_ace_prefix(ascii_part)) {
        auto checked = checked_a_label(std::move(ascii_part));
        if (!checked) return std::nullopt;
        out += *checked;
      } else {
        out += ascii_part;
      }
    } else {
      if (part.size() >= 4 && part[0] == U'x' && part[1] == U'n' && part[2] == U'-' && part[3] == U'-') {
        return std::nullopt;  // an A-label with non-ASCII code points
      }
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

// Letters whose UTS #46 mapping is at most a shift to lower case and that are valid, of bidi class
// L, free of context rules and in NFC however they follow each other: the Latin-1 letters, and the
// basic Greek and Cyrillic alphabets. A label of these and ASCII needs no lookup; the unit tests
// check this against libidn2 for each of them.
std::optional<char32_t> simple_letter_mapping(char32_t c) {
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c >= 0xDF && c <= 0xFF && c != 0xF7) return c;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
  if (c >= 0x3B1 && c <= 0x3C9) return c;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x430 && c <= 0x44F) return c;
  return std::nullopt;
}

std::optional<std::string> simple_label_to_ascii(std::string_view label) {
  if (starts_with_ace_prefix(label)) return std::nullopt;
  std::u32string mapped = utf8_to_code_points(label);
  for (char32_t& c : mapped) {
    if (c < 0x80) {
      if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
      continue;
    }
    auto simple = simple_letter_mapping(c);
    if (!simple) return std::nullopt;
    c = *simple;
  }
  auto encoded = punycode_encode(mapped);
  if (!encoded) return std::nullopt;
  return "xn--" + *encoded;
}

std::optional<std::string> label_to_ascii(std::string_view label) {
  if (auto simple = simple_label_to_ascii(label)) return simple;
  const auto direct = idn2_to_ascii(std::string(label));
  if (direct) return direct.value();
  if (is_ascii(label)) {
    // An A-label. libidn2 does not decode some valid Punycode (over 63 octets, a basic part that
    // starts with '-'); such a label is decoded here and its code points checked.
    if (!is_check_we_leave_off(direct.error()) && direct.error() != IDN2_PUNYCODE_BAD_INPUT) return std::nullopt;
    std::string lower;
    append_lower(lower, label);
    return checked_a_label(std::move(lower));
  }
  if (!is_check_we_leave_off(direct.error())) return std::nullopt;
  auto mapped = map_and_check(utf8_to_code_points(label));
  if (!mapped) return std::nullopt;
  return encode_mapped(*mapped);
}

// Code points of right-to-left scripts (bidi classes R and AL, and the Arabic digits of class AN),
// leaving out the marks and European digits of those blocks.
bool is_right_to_left(char32_t c) {
  const bool in_block = (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
                        (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
  return in_block && !is_bidi_mark(c) && !is_european_digit(c);
}

// Code points known to be of bidi class L: letters of the Latin, Greek, Cyrillic, kana, CJK and
// Hangul blocks. Used only to let a left-to-right label stand in a domain with a right-to-left one.
bool is_known_left_to_right(char32_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  if (c >= 0xC0 && c <= 0x24F) return c != 0xD7 && c != 0xF7;
  if (c >= 0x370 && c <= 0x3FF) return c != 0x374 && c != 0x375 && c != 0x37E && c != 0x384 && c != 0x385 && c != 0x387;
  return (c >= 0x400 && c <= 0x482) || (c >= 0x48A && c <= 0x52F) || (c >= 0x3041 && c <= 0x3096) ||
         (c >= 0x30A1 && c <= 0x30FA) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3);
}

// The bidi rule for a left-to-right label of a domain with a right-to-left label: it starts with a
// letter of class L and ends with one or with a digit. Labels we cannot classify fail.
bool passes_bidi_rule_as_left_to_right(std::u32string_view label) {
  if (label.empty()) return true;
  const char32_t last = label.back();
  return is_known_left_to_right(label.front()) && (is_known_left_to_right(last) || (last >= '0' && last <= '9'));
}

std::optional<std::string> domain_to_ascii_once(std::string_view domain) {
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
  size_t start = 0;
  while (true) {
    size_t end = start;
    size_t separator = 0;
    while (end < domain.size() && (separator = separator_length_at(domain, end)) == 0) ++end;
    const std::string_view label = domain.substr(start, end - start);
    if (is_ascii(label) && !starts_with_ace_prefix(label)) {
      append_lower(out, label);
    } else {
      auto converted = label_to_ascii(label);
      if (!converted) return std::nullopt;
      out += *converted;
    }
    if (end >= domain.size()) break;
    out += '.';
    start = end + separator;
  }

  // In a domain with a right-to-left label every label must pass the bidi rule. libidn2 checks
  // the right-to-left labels; the others are checked here.
  std::vector<std::u32string> labels;
  bool bidi_domain = false;
  for (size_t s = 0; s <= out.size();) {
    size_t dot = out.find('.', s);
    if (dot == std::string::npos) dot = out.size();
    const std::string_view part = std::string_view(out).substr(s, dot - s);
    std::optional<std::u32string> code_points;
    if (starts_with_ace_prefix(part)) code_points = punycode_decode(part.substr(4));
    if (!code_points) code_points = std::u32string(part.begin(), part.end());
    for (char32_t c : *code_points) {
      if (is_right_to_left(c)) bidi_domain = true;
    }
    labels.push_back(std::move(*code_points));
    s = dot + 1;
  }
  if (bidi_domain) {
    for (const auto& label : labels) {
      bool right_to_left = false;
      for (char32_t c : label) {
        if (is_right_to_left(c)) right_to_left = true;
      }
      if (!right_to_left && !passes_bidi_rule_as_left_to_right(label)) return std::nullopt;
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain) {
  auto ascii = domain_to_ascii_once(domain);
  // A host we write must read back as the same host: a result that the checks on A-labels refuse (or
  // change) is refused here too, so no two parses of one address ever disagree on its host.
  if (ascii && *ascii != domain) {
    const auto again = domain_to_ascii_once(*ascii);
    if (!again || *again != *ascii) return std::nullopt;
  }
  return ascii;
}

}  // namespace url::detail
