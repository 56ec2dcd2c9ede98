// The setup step: the update state, the start address and the main window with its web view
// settings, permission handler and (with shared sign-in) the signed-out watch.
#pragma once

#include "framework/app.h"

#include <optional>
#include <string>

typedef struct _WebKitPermissionRequest WebKitPermissionRequest;

namespace shell {

fw::Result<void> setup_main_window(fw::AppHandle& app, const std::string& title, const std::string& panel);

// Turns WebRTC and media streams on.
void enable_webview_media(WebKitWebView* web_view);

// Answers the web view's permission requests with a copy of the panel host.
void connect_permission_requests(WebKitWebView* web_view, const std::optional<std::string>& panel_host);

// Whether a page at this address may use the location and the camera and microphone: only a page
// on the panel host (any scheme or port). No host stored, no address, no host: no.
bool page_may_use_devices(const std::optional<std::string>& panel_host, const char* page_uri);

}  // namespace shell
