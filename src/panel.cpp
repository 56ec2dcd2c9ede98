#include "panel.h"

#include "build_settings.h"
#include "url/url.h"

namespace shell {

const std::string& default_panel_url() {
  static const std::string text = settings::kDefaultPanelUrl;
  return text;
}

const std::string& panel_host() {
  static const std::string host = [] {
    const auto parsed = url::parse(default_panel_url());
    return parsed && parsed->host ? *parsed->host : std::string();
  }();
  return host;
}

bool is_permitted_address(std::string_view text) {
  const auto panel = url::parse(default_panel_url());
  if (!panel || !panel->host) return false;
  const auto address = url::parse(text);
  return address && address->scheme == "https" && address->host && *address->host == *panel->host;
}

bool is_own_page(fw::WindowHandle& window) {
  const auto panel = url::parse(default_panel_url());
  if (!panel) return false;
  auto current = window.current_url();
  if (!current) return false;
  const auto page = url::parse(current.value());
  if (!page || page->scheme != "https") return false;
  if (page->host != panel->host) return false;
  return window.label() == "main";
}

}  // namespace shell
