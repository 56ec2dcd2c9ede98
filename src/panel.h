// The panel address and the own-page test.
#pragma once

#include "framework/app.h"

#include <string>
#include <string_view>

namespace shell {

inline constexpr std::string_view kDefaultWindowTitle = "وسکو";

// Built-in DEFAULT_PANEL_URL text.
const std::string& default_panel_url();
// The host of DEFAULT_PANEL_URL as the URL parser writes it.
const std::string& panel_host();
// An absolute https URL whose host is the panel host.
bool is_permitted_address(std::string_view text);
// The window labelled "main" showing an https page on the panel host.
bool is_own_page(fw::WindowHandle& window);

}  // namespace shell
