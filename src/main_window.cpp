#include "main_window.h"

#include "commands/update.h"
#include "init_scripts.h"
#include "boot_locale.h"
#include "signin/startup.h"
#include "signin/watcher.h"
#include "url/url.h"

#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace shell {
namespace {

struct PermissionPolicy {
  std::optional<std::string> panel_host;
};

bool begins_with_http(const std::string& address) { return address.size() >= 4 && address.compare(0, 4, "http") == 0; }

gboolean on_permission_request(WebKitWebView* web_view, WebKitPermissionRequest* request, gpointer data) {
  bool allow = false;
  try {
    const auto* policy = static_cast<const PermissionPolicy*>(data);
    if (page_may_use_devices(policy->panel_host, webkit_web_view_get_uri(web_view))) {
      const GType type = G_OBJECT_TYPE(request);
      allow = g_type_is_a(type, WEBKIT_TYPE_GEOLOCATION_PERMISSION_REQUEST) ||
              g_type_is_a(type, WEBKIT_TYPE_USER_MEDIA_PERMISSION_REQUEST);
    }
  } catch (...) {
    allow = false;
  }
  if (allow) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

void free_permission_policy(gpointer data, GClosure*) {
  std::unique_ptr<PermissionPolicy> owned(static_cast<PermissionPolicy*>(data));
}

}  // namespace

bool page_may_use_devices(const std::optional<std::string>& panel_host, const char* page_uri) {
  if (page_uri == nullptr || !panel_host) return false;
  const auto page = url::parse(page_uri);
  return page && page->host && *page->host == *panel_host;
}

void enable_webview_media(WebKitWebView* web_view) {
  WebKitSettings* settings = webkit_web_view_get_settings(web_view);
  if (settings == nullptr) return;
  webkit_settings_set_enable_webrtc(settings, TRUE);
  webkit_settings_set_enable_media_stream(settings, TRUE);
}

void connect_permission_requests(WebKitWebView* web_view, const std::optional<std::string>& panel_host) {
  auto policy = std::make_unique<PermissionPolicy>(PermissionPolicy{panel_host});
  g_signal_connect_data(web_view, "permission-request", G_CALLBACK(on_permission_request), policy.release(),
                        free_permission_policy, GConnectFlags(0));
}

fw::Result<void> setup_main_window(fw::AppHandle& app, const std::string& title, const std::string& panel) {
  app.manage(std::make_shared<UpdateSlot>());

  const std::string start = resolve_start_address(panel);

  fw::WindowOptions options;
  if (begins_with_http(start)) {
    const auto parsed = url::parse(start);
    if (!parsed) {
      std::fputs("invalid start address\n", stderr);
      std::fflush(stdout);
      std::_Exit(101);
    }
    options.url = fw::ExternalUrl{parsed->href()};
  } else {
    options.url = fw::AssetPath{"index.html"};
  }

  const std::string boot_lang = boot_language();
  options.label = "main";
  options.title = title;
  options.width = 1280;
  options.height = 800;
  options.min_size = std::pair{480.0, 360.0};
  options.maximized = true;
  options.visible = true;
  options.init_scripts.push_back({main_window_init_script(panel, boot_lang), true});

  fw::WindowHandle main = TRY(app.build_window(std::move(options)));

  (void)main.with_webview(enable_webview_media);

  if (begins_with_http(panel)) {
    std::optional<std::string> panel_host;
    if (const auto parsed = url::parse(panel); parsed && parsed->host) panel_host = *parsed->host;
    (void)main.with_webview([panel_host](WebKitWebView* web_view) { connect_permission_requests(web_view, panel_host); });
  }

  if (shared_signin_enabled()) install_signed_out_watch(main, panel);
  return {};
}

}  // namespace shell
