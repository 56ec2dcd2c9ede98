#include "framework/caller_origin.h"

#include "url/url.h"

namespace fw {

config::CallerOrigin caller_origin_from(std::string_view origin_text) {
  config::CallerOrigin origin;
  if (origin_text.size() > kAssetScheme.size() + 3 && origin_text.substr(0, kAssetScheme.size()) == kAssetScheme &&
      origin_text.substr(kAssetScheme.size(), 3) == "://") {
    origin.local = true;
    origin.scheme = std::string(kAssetScheme);
    origin.host = std::string(origin_text.substr(kAssetScheme.size() + 3));
    return origin;
  }
  if (origin_text.empty() || origin_text == "null") return origin;
  auto parsed = url::parse(origin_text);
  // An origin is scheme, host and port only: anything more did not come from location.origin.
  if (!parsed || !parsed->host || parsed->host->empty() || !parsed->username.empty() || !parsed->password.empty() ||
      parsed->query || parsed->fragment || !(parsed->path.empty() || parsed->path == "/"))
    return origin;
  origin.scheme = parsed->scheme;
  origin.host = *parsed->host;
  origin.port = parsed->port;
  return origin;
}

}  // namespace fw
