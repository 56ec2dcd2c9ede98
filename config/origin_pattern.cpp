// Remote origin patterns of the access grant: scheme and host, with the default port only
// unless the pattern names one.
#include "config/access_grant.h"

#include <charconv>

namespace config {
namespace {

std::optional<uint16_t> default_port(std::string_view scheme) {
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

// The port as a URL would carry it: absent when it is the scheme's default.
std::optional<uint16_t> effective_port(std::string_view scheme, std::optional<uint16_t> port) {
  if (port && port == default_port(scheme)) return std::nullopt;
  return port;
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_scheme(std::string_view s) {
  if (s.empty() || !((s[0] >= 'a' && s[0] <= 'z'))) return false;
  for (char c : s) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// A host name of letters, digits, '-' and '.', without empty labels.
bool is_host_name(std::string_view s) {
  if (s.empty() || s.front() == '.' || s.back() == '.') return false;
  char previous = 0;
  for (char c : s) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (!ok || (c == '.' && previous == '.')) return false;
    previous = c;
  }
  return true;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

}  // namespace

OriginPattern::OriginPattern(Key, std::string text, std::string scheme, std::string host,
                             bool any_subdomain, std::optional<uint16_t> port)
    : text_(std::move(text)),
      scheme_(std::move(scheme)),
      host_(std::move(host)),
      any_subdomain_(any_subdomain),
      port_(port) {}

std::shared_ptr<const OriginPattern> OriginPattern::compile(std::string_view text) {
  const size_t separator = text.find("://");
  if (separator == std::string_view::npos) return nullptr;
  std::string scheme = lower(text.substr(0, separator));
  if (!is_scheme(scheme)) return nullptr;

  std::string_view authority = text.substr(separator + 3);
  if (!authority.empty() && authority.back() == '/') authority.remove_suffix(1);  // "/" is no path

  std::optional<uint16_t> port;
  if (size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
    std::string_view digits = authority.substr(colon + 1);
    unsigned value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || value > 65535) {
      return nullptr;
    }
    port = effective_port(scheme, static_cast<uint16_t>(value));
    authority = authority.substr(0, colon);
  }

  bool any_subdomain = false;
  if (authority.starts_with("*.")) {
    any_subdomain = true;
    authority.remove_prefix(2);
  }
  std::string host = lower(authority);
  if (!is_host_name(host)) return nullptr;  // also refuses a path, query, user or further '*'

  return std::make_shared<const OriginPattern>(Key{}, std::string(text), std::move(scheme),
                                               std::move(host), any_subdomain, port);
}

bool OriginPattern::matches(const CallerOrigin& origin) const {
  if (origin.local || origin.scheme != scheme_) return false;
  if (effective_port(origin.scheme, origin.port) != port_) return false;
  if (!any_subdomain_) return origin.host == host_;
  // One or more labels in front of ".domain"; the domain itself does not match.
  const std::string_view host = origin.host;
  return host.size() > host_.size() + 1 && host.ends_with(host_) &&
         host[host.size() - host_.size() - 1] == '.';
}

}  // namespace config
