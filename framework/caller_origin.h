// The calling frame's origin, as its relay script reported it, turned into what the access check takes.
#pragma once

#include "config/access_grant.h"

#include <string_view>

namespace fw {

// The URI scheme that serves the embedded assets.
inline constexpr std::string_view kAssetScheme = "vesko-asset";

// `origin_text` is the frame's `location.origin`. Our asset scheme gives a local caller; an opaque
// origin ("null") or anything that does not parse gives a caller that no origin pattern admits.
config::CallerOrigin caller_origin_from(std::string_view origin_text);

}  // namespace fw
