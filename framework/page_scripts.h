// The framework's page-side script: the page API (web_process/page_api.js), which the web process
// extension puts into the top frame of every page.
#pragma once

namespace fw {

inline constexpr const char kPageApiGlobal[] = "__VESKO_SHELL__";  // the page API object on window

}  // namespace fw
