// The init scripts that run in the top frame of every page of the shell's windows.
#pragma once

#include <string>
#include <string_view>

namespace shell {

// The bridge script (speech bridge and launcher scope guard), compiled in from src/bridge/bridge.js.
std::string_view page_script_bridge();

// A double-quoted JavaScript string literal of the text.
std::string js_quote(std::string_view text);

// Sets __VK_PANEL_URL and __VK_BOOT_LANG, then runs the bridge script.
std::string main_window_init_script(std::string_view panel, std::string_view boot_lang);
// Sets __VK_PANEL_URL, then runs the bridge script.
std::string opened_window_init_script(std::string_view panel);

}  // namespace shell
