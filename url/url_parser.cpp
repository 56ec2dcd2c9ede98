// The basic URL parser for absolute addresses (no base URL). It runs over bytes: every decision
// depends on ASCII characters only, and a non-ASCII code point is percent-encoded byte by byte,
// which is the same as encoding its UTF-8 form.
#include "url/url.h"

#include <cstdint>
#include <cstring>

#include "base/utf8.h"
#include "url/host.h"
#include "url/percent_encode.h"
#include "url/scheme.h"

namespace url {

namespace {

using detail::SchemeKind;

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }
bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }


// Two code points: an ASCII letter, then ':' or '|'.
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != lower[i]) return false;
  }
  return true;
}

bool is_single_dot_segment(std::string_view s) { return s == "." || equals_ignoring_ascii_case(s, "%2e"); }

bool is_double_dot_segment(std::string_view s) {
  switch (s.size()) {
    case 2:
      return s == "..";
    case 4:
      return equals_ignoring_ascii_case(s, ".%2e") || equals_ignoring_ascii_case(s, "%2e.");
    case 6:
      return equals_ignoring_ascii_case(s, "%2e%2e");
    default:
      return false;
  }
}

class Parser {
 public:
  Parser(std::string_view input, Url& url) : in_(input), url_(url) {}

  bool run() {
    // Scheme: an ASCII letter, then letters, digits, '+', '-' or '.', up to ':'. Without a base
    // URL, anything else is a failure.
    if (in_.empty() || !is_ascii_alpha(in_[0])) return false;
    size_t i = 1;
    while (i < in_.size() && (is_ascii_alpha(in_[i]) || is_ascii_digit(in_[i]) || in_[i] == '+' ||
                              in_[i] == '-' || in_[i] == '.')) {
      ++i;
    }
    if (i >= in_.size() || in_[i] != ':') return false;
    url_.scheme.reserve(i);
    for (size_t j = 0; j < i; ++j) url_.scheme += ascii_lower(in_[j]);
    kind_ = detail::scheme_kind(url_.scheme);
    special_ = kind_ != SchemeKind::kOther;
    ++i;

    if (kind_ == SchemeKind::kFile) return file(i);
    if (special_) {
      // Special authority (ignore) slashes: any run of '/' and '\' before the authority.
      while (i < in_.size() && is_slash(in_[i])) ++i;
      return authority(i);
    }
    if (i < in_.size() && in_[i] == '/') {
      if (i + 1 < in_.size() && in_[i + 1] == '/') return authority(i + 2);
      return path(i + 1);
    }
    return opaque_path(i);
  }

 private:
  bool is_slash(char c) const { return c == '/' || (special_ && c == '\\'); }
  bool at_end(size_t i) const { return i >= in_.size(); }

  bool authority(size_t i) {
    size_t end = i;
    size_t last_at = std::string_view::npos;
    while (end < in_.size()) {
      const char c = in_[end];
      if (c == '/' || c == '?' || c == '#' || (special_ && c == '\\')) break;
      if (c == '@') last_at = end;
      ++end;
    }
    size_t host_start = i;
    if (last_at != std::string_view::npos) {
      if (last_at + 1 == end) return false;  // credentials without a host
      const std::string_view userinfo = in_.substr(i, last_at - i);
      const size_t colon = userinfo.find(':');
      detail::append_percent_encoded(url_.username, userinfo.substr(0, colon), detail::kUserinfoSet);
      if (colon != std::string_view::npos) {
        detail::append_percent_encoded(url_.password, userinfo.substr(colon + 1), detail::kUserinfoSet);
      }
      host_start = last_at + 1;
    }
    return host_and_port(host_start, end) && path_start(end);
  }

  bool host_and_port(size_t start, size_t end) {
    size_t colon = std::string_view::npos;
    bool inside_brackets = false;
    for (size_t k = start; k < end; ++k) {
      const char c = in_[k];
      if (c == '[') inside_brackets = true;
      if (c == ']') inside_brackets = false;
      if (c == ':' && !inside_brackets) {
        colon = k;
        break;
      }
    }
    const size_t host_end = colon == std::string_view::npos ? end : colon;
    if (host_end == start && (special_ || colon != std::string_view::npos)) return false;
    auto host = detail::parse_host(in_.substr(start, host_end - start), special_);
    if (!host) return false;
    url_.host = std::move(*host);
    if (colon == std::string_view::npos || colon + 1 == end) return true;
    uint32_t port = 0;
    for (size_t k = colon + 1; k < end; ++k) {
      if (!is_ascii_digit(in_[k])) return false;
      port = port * 10 + static_cast<uint32_t>(in_[k] - '0');
      if (port > 65535) return false;
    }
    if (port != detail::default_port(kind_)) url_.port = static_cast<uint16_t>(port);
    return true;
  }

  bool file(size_t i) {
    url_.host.emplace();
    if (at_end(i) || !is_slash(in_[i])) return path(i);
    ++i;
    if (at_end(i) || !is_slash(in_[i])) return path(i);
    ++i;
    // File host: up to the next '/', '\', '?' or '#'.
    size_t end = i;
    while (end < in_.size() && !is_slash(in_[end]) && in_[end] != '?' && in_[end] != '#') ++end;
    const std::string_view buffer = in_.substr(i, end - i);
    // "file://C|/x" names a drive, not a host: the letters start the path.
    if (is_windows_drive_letter(buffer)) return path(i);
    if (!buffer.empty()) {
      auto host = detail::parse_host(buffer, true);
      if (!host) return false;
      if (*host == "localhost") host->clear();
      url_.host = std::move(*host);
    }
    return path_start(end);
  }

  bool path_start(size_t i) {
    if (special_) {
      if (!at_end(i) && is_slash(in_[i])) ++i;
      return path(i);
    }
    if (at_end(i)) return true;
    if (in_[i] == '?') return query(i + 1);
    if (in_[i] == '#') return fragment(i + 1);
    if (in_[i] == '/') ++i;
    return path(i);
  }

  void shorten_path() {
    std::string& path = url_.path;
    // A lone drive letter stays. WebKit keeps "C|" as well as "C:" (the standard only "C:").
    if (kind_ == SchemeKind::kFile && path.size() == 3 && path[0] == '/' &&
        is_windows_drive_letter(std::string_view(path).substr(1))) {
      return;
    }
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) path.resize(slash);
  }

  // Path segments are written straight into url_.path, each as '/' and its encoded text.
  bool path(size_t i) {
    std::string& path = url_.path;
    path.reserve(path.size() + (in_.size() - i) + 1);
    while (true) {
      const size_t segment_begin = path.size();
      path += '/';
      size_t run = i;
      while (i < in_.size()) {
        const char c = in_[i];
        if (c == '/' || c == '?' || c == '#' || (special_ && c == '\\')) break;
        if (detail::in_encode_set(static_cast<unsigned char>(c), detail::kPathSet)) {
          path.append(in_.data() + run, i - run);
          detail::append_percent_encoded_byte(path, static_cast<unsigned char>(c));
          run = i + 1;
        }
        ++i;
      }
      path.append(in_.data() + run, i - run);

      const bool slash_follows = !at_end(i) && is_slash(in_[i]);
      const std::string_view segment = std::string_view(path).substr(segment_begin + 1);
      if (is_double_dot_segment(segment)) {
        path.resize(segment_begin);
        shorten_path();
        if (!slash_follows) path += '/';
      } else if (is_single_dot_segment(segment)) {
        path.resize(segment_begin);
        if (!slash_follows) path += '/';
      } else if (kind_ == SchemeKind::kFile && segment_begin == 0 && is_windows_drive_letter(segment) &&
                 url_.host->empty()) {
        // WebKit writes "C|" as "C:" only when the file URL has an empty host ("file://h/C|/" keeps
        // its '|'), and we do the same. (WebKit also keeps it for "file://localhost/C|/", which then
        // reads back as "C:"; there we stay with the standard so that parsing our own output gives
        // the same URL.)
        path[2] = ':';
      }

      if (at_end(i)) return true;
      const char c = in_[i++];
      if (c == '?') return query(i);
      if (c == '#') return fragment(i);
    }
  }

  bool opaque_path(size_t i) {
    url_.opaque_path = true;
    std::string& path = url_.path;
    while (i < in_.size()) {
      const char c = in_[i];
      if (c == '?') return query(i + 1);
      if (c == '#') return fragment(i + 1);
      if (c == ' ') {
        const bool delimiter_follows = i + 1 < in_.size() && (in_[i + 1] == '?' || in_[i + 1] == '#');
        path += delimiter_follows ? "%20" : " ";
      } else if (detail::in_encode_set(static_cast<unsigned char>(c), detail::kC0ControlSet)) {
        detail::append_percent_encoded_byte(path, static_cast<unsigned char>(c));
      } else {
        path += c;
      }
      ++i;
    }
    return true;
  }

  bool query(size_t i) {
    size_t end = in_.find('#', i);
    if (end == std::string_view::npos) end = in_.size();
    url_.query.emplace();
    url_.query->reserve(end - i);
    detail::append_percent_encoded(*url_.query, in_.substr(i, end - i),
                                   special_ ? detail::kSpecialQuerySet : detail::kQuerySet);
    if (end < in_.size()) return fragment(end + 1);
    return true;
  }

  bool fragment(size_t i) {
    url_.fragment.emplace();
    url_.fragment->reserve(in_.size() - i);
    detail::append_percent_encoded(*url_.fragment, in_.substr(i), detail::kFragmentSet);
    return true;
  }

  std::string_view in_;
  Url& url_;
  SchemeKind kind_ = SchemeKind::kOther;
  bool special_ = false;
};

}  // namespace

std::optional<Url> parse(std::string_view input) {
  // Leading and trailing C0 controls and spaces go; tabs and newlines go from anywhere.
  size_t begin = 0;
  size_t end = input.size();
  while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20) --end;
  input = input.substr(begin, end - begin);

  // One pass, eight bytes at a time, tells whether there are control bytes (tabs and newlines
  // among them) or non-ASCII bytes; most addresses have neither.
  bool has_control = false;
  bool has_non_ascii = false;
  size_t i = 0;
  for (; i + 8 <= input.size(); i += 8) {
    uint64_t word = 0;
    std::memcpy(&word, input.data() + i, 8);
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    has_non_ascii = has_non_ascii || (word & kHigh) != 0;
    has_control = has_control || ((word - 0x2020202020202020ULL) & ~word & kHigh) != 0;
  }
  for (; i < input.size(); ++i) {
    const auto c = static_cast<unsigned char>(input[i]);
    has_non_ascii = has_non_ascii || c >= 0x80;
    has_control = has_control || c < 0x20;
  }

  std::string cleaned;
  if (has_control) {
    for (char c : input) {
      if (is_tab_or_newline(c)) {
        cleaned.reserve(input.size());
        for (char d : input) {
          if (!is_tab_or_newline(d)) cleaned += d;
        }
        input = cleaned;
        break;
      }
    }
  }
  if (has_non_ascii && !base::is_valid_utf8(input)) return std::nullopt;

  Url url;
  if (!Parser(input, url).run()) return std::nullopt;
  return url;
}

}  // namespace url
