// The invoke bridge: calls relayed from a page, the key and access checks, and the way back.
#pragma once

#include "framework/app_state.h"

namespace fw {

// Connects the reply handler of our world on this web view's content manager.
void connect_invoke_bridge(WebKitUserContentManager* content, const std::shared_ptr<WindowState>& window);

// Why a call is refused before any command runs, or nothing when it may go on.
std::optional<std::string> refusal(const AppState& app, WindowState& window, std::string_view cmd,
                                   std::string_view key, std::string_view origin_text);

}  // namespace fw
