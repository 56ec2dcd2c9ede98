// The special schemes and their default ports.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace url::detail {

// Sorts a scheme string into a kind, from which the parser picks its parsing rules and the port it
// may leave out.
enum class SchemeKind { kOther, kHttp, kHttps, kWs, kWss, kFtp, kFile };

// Matching is exact, so the caller must lower-case first: "HTTP" gives kOther.
inline SchemeKind scheme_kind(std::string_view scheme) {
  switch (scheme.size()) {
    case 2:
      if (scheme == "ws") return SchemeKind::kWs;
      break;
    case 3:
      if (scheme == "wss") return SchemeKind::kWss;
      if (scheme == "ftp") return SchemeKind::kFtp;
      break;
    case 4:
      if (scheme == "http") return SchemeKind::kHttp;
      if (scheme == "file") return SchemeKind::kFile;
      break;
    case 5:
      if (scheme == "https") return SchemeKind::kHttps;
      break;
    default:
      break;
  }
  return SchemeKind::kOther;
}

inline std::optional<uint16_t> default_port(SchemeKind kind) {
  switch (kind) {
    case SchemeKind::kHttp:
    case SchemeKind::kWs:
      return 80;
    case SchemeKind::kHttps:
    case SchemeKind::kWss:
      return 443;
    case SchemeKind::kFtp:
      return 21;
    // kFile and kOther end here; an empty optional equals no number, so the parser keeps any port
    // given: 80 is dropped for "http" but stays for "foo".
    default:
      return std::nullopt;
  }
}

}  // namespace url::detail
