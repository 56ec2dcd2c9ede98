// Serialization of a parsed URL and of its origin.
#include "url/scheme.h"
#include "url/url.h"

namespace url {

bool Url::is_special() const { return detail::scheme_kind(scheme) != detail::SchemeKind::kOther; }

std::string Url::href() const {
  std::string out;
  out.reserve(scheme.size() + 3 + username.size() + password.size() + 2 + (host ? host->size() : 0) + 6 +
              path.size() + 2 + (query ? query->size() + 1 : 0) + (fragment ? fragment->size() + 1 : 0));
  out += scheme;
  out += ':';
  if (host) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) {
        out += ':';
        out += password;
      }
      out += '@';
    }
    out += *host;
    if (port) {
      out += ':';
      out += std::to_string(*port);
    }
  } else if (!opaque_path && path.size() > 1 && path[0] == '/' && path[1] == '/') {
    // Without the "/." a path starting with an empty segment would read back as a host.
    out += "/.";
  }
  out += path;
  if (query) {
    out += '?';
    out += *query;
  }
  if (fragment) {
    out += '#';
    out += *fragment;
  }
  return out;
}

std::string Url::origin() const {
  switch (detail::scheme_kind(scheme)) {
    case detail::SchemeKind::kHttp:
    case detail::SchemeKind::kHttps:
    case detail::SchemeKind::kWs:
    case detail::SchemeKind::kWss:
    case detail::SchemeKind::kFtp: {
      std::string out = scheme + "://" + host.value_or(std::string());
      if (port) out += ":" + std::to_string(*port);
      return out;
    }
    case detail::SchemeKind::kFile:
      // The standard leaves the origin of file URLs to the implementation; WebKit gives "file://".
      return "file://";
    case detail::SchemeKind::kOther:
      break;
  }
  // A blob: address has the origin of the http(s) or file address in its path.
  if (scheme == "blob") {
    if (auto inner = parse(path);
        inner && (inner->scheme == "http" || inner->scheme == "https" || inner->scheme == "file")) {
      return inner->origin();
    }
  }
  return "null";
}

}  // namespace url
