// The one WebKit web context of the process: its own data and cache directories, and the URI scheme
// that serves the embedded assets.
#pragma once

#include "framework/app_state.h"

namespace fw {

// Main thread. `app` outlives the context (it owns it).
base::GRefPtr<WebKitWebContext> make_web_context(AppState& app);

// The directory of the page bridge's web process extension: beside the program (its build tree),
// else where it is installed; an error naming both when neither holds it.
Result<std::string> find_web_extension_dir();

// The address of a packaged asset, e.g. "index.html" -> "app-asset://localhost/index.html".
std::string asset_uri(const AssetScheme& scheme, std::string_view path);

// The MIME type served for an asset path, by its extension.
const char* asset_mime_type(std::string_view path);

}  // namespace fw
