// Where a call came from, as the framework reports it to the access check: the calling document's
// own origin, which the web process extension reads natively from the top frame's document.
#pragma once

#include "framework/app_identity.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace fw {

struct PageOrigin {
  enum class Kind {
    Opaque,  // a sandboxed document, or anything not an origin: matches no grant
    Local,   // an existing embedded asset, served from the asset scheme's own host
    Remote,
  };
  Kind kind = Kind::Opaque;
  std::string scheme;            // Remote: lower case
  std::string host;              // Remote: as the URL parser writes it
  std::optional<uint16_t> port;  // Remote: absent for the scheme's default port

  bool operator==(const PageOrigin&) const = default;
};

// The asset key that the asset scheme serves for a request path ("" and "/" are the index page).
std::string asset_key(std::string_view request_path);

// `origin_text` is the document's serialized origin ("null" when opaque), `address` its URL; `assets` is
// the scheme the embedded assets are served from, and `asset_exists` tells whether an asset key names one.
PageOrigin page_origin_of(std::string_view origin_text, std::string_view address, const AssetScheme& assets,
                          const std::function<bool(std::string_view)>& asset_exists);

}  // namespace fw
