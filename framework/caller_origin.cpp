#include "framework/caller_origin.h"

#include "url/url.h"

namespace fw {

std::string asset_key(std::string_view request_path) {
  if (request_path.empty() || request_path == "/") return "/index.html";
  return std::string(request_path);
}

PageOrigin page_origin_of(std::string_view origin_text, std::string_view address, const AssetScheme& assets,
                          const std::function<bool(std::string_view)>& asset_exists) {
  PageOrigin origin;
  if (origin_text.empty() || origin_text == "null") return origin;
  auto parsed = url::parse(origin_text);
  // A serialized origin is a scheme, a host and a port, nothing more.
  if (!parsed || !parsed->host || parsed->host->empty() || !parsed->username.empty() || !parsed->password.empty() ||
      parsed->query || parsed->fragment || !(parsed->path.empty() || parsed->path == "/"))
    return origin;
  if (parsed->scheme == assets.name) {
    // Only a page that the asset scheme served from an existing asset is local: not another host of the
    // scheme, and not the error page WebKit shows at a missing asset's address.
    auto page = url::parse(address);
    if (*parsed->host == assets.host && !parsed->port && page && page->scheme == assets.name && page->host &&
        *page->host == assets.host && !page->port && page->username.empty() && page->password.empty() &&
        asset_exists(asset_key(page->path)))
      origin.kind = PageOrigin::Kind::Local;
    return origin;
  }
  origin.kind = PageOrigin::Kind::Remote;
  origin.scheme = parsed->scheme;
  origin.host = *parsed->host;
  origin.port = parsed->port;
  return origin;
}

}  // namespace fw
