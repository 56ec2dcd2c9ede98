#include "url/handoff.h"

#include "base/utf8.h"

#include <build_settings.h>

namespace signin {

std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                            b == '-' || b == '.' || b == '_' || b == '~';
    if (unreserved) {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  }
  return out;
}

std::string safe_next_path(std::string_view text) {
  std::string_view rest = base::trim_unicode_space(text);
  if (const auto scheme_end = rest.find("://"); scheme_end != std::string_view::npos)
    rest.remove_prefix(scheme_end + 3);

  const auto start = rest.find_first_of("/?#");
  if (start == std::string_view::npos) return "/";
  std::string_view tail = rest.substr(start);
  if (tail.front() != '/') return "/" + std::string(tail);
  // A path that begins with "//" would be read as another host. A browser also reads a backslash as a
  // slash and drops tabs and line breaks anywhere in an address, so "/\h" and "/<tab>/h" name a host too.
  const auto separator = [](char c) { return c == '/' || c == '\\' || c == '\t' || c == '\n' || c == '\r'; };
  size_t kept = 1;
  while (kept < tail.size() && separator(tail[kept])) ++kept;
  if (kept == 1) return std::string(tail);
  return "/" + std::string(tail.substr(kept));
}

std::string session_handoff_url(std::string_view origin, std::string_view ticket, std::string_view next_path) {
  std::string url(origin);
  url += "/api/sso/session?ticket=";
  url += percent_encode(ticket);
  url += "&next=";
  url += percent_encode(next_path);
  return url;
}

std::string session_handoff_url(std::string_view ticket, std::string_view next_path) {
  return session_handoff_url(settings::kPlatformOrigin, ticket, next_path);
}

}  // namespace signin
