// The invoke bridge: calls from the page API of a web view's top frame, the key and access checks,
// and the way back.
#pragma once

#include "framework/app_state.h"
#include "framework/caller_origin.h"

namespace fw {

// Serves the calls that the web process extension sends from this web view.
void connect_invoke_bridge(WebKitWebView* webview, const std::shared_ptr<WindowState>& window);

// The origin of the calling document, worked out once for each origin and address a window calls from.
const PageOrigin& caller_origin(const AppState& app, WindowState& window, std::string_view origin_text,
                                std::string_view address);

// Why the access grant refuses the call, or nothing when it may go on.
std::optional<std::string> refusal(const AppState& app, const WindowState& window, std::string_view cmd,
                                   const PageOrigin& origin);

// Sends an event text to the page API of the web view's top frame.
void send_event(WebKitWebView* webview, const std::string& event_text);

}  // namespace fw
