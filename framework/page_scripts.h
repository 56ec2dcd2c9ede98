// The framework's page-side scripts: the page API (page world, top frame) and the relay (our isolated
// world, every frame).
#pragma once

#include <string>
#include <string_view>

namespace fw {

inline constexpr const char kBridgeWorld[] = "vesko-bridge";       // our isolated script world
inline constexpr const char kInvokeHandler[] = "veskoInvoke";      // its reply handler's name
inline constexpr const char kPageApiGlobal[] = "__VESKO_SHELL__";  // the page API object on window

// The page API with the invoke key written in.
std::string page_api_script(std::string_view invoke_key);
// The relay script of our world.
const std::string& relay_script();
// A script for our world that hands one answer or event text to the page API of the top frame.
std::string deliver_script(std::string_view answer_text);

}  // namespace fw
