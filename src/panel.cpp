#include "panel.h"

#include "build_settings.h"
#include "url/url.h"

#include <optional>
#include <utility>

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

namespace {

const std::optional<url::Url>& parsed_panel_url() {
  static const std::optional<url::Url> panel = url::parse(default_panel_url());
  return panel;
}

// An https page on the panel's host. A window asks about the same address call after call, so each
// thread keeps its last answer.
bool is_panel_page(const url::Url& panel, const std::string& address) {
  thread_local std::optional<std::pair<std::string, bool>> last;
  if (last && last->first == address) return last->second;
  const auto page = url::parse(address);
  const bool verdict = page && page->scheme == "https" && page->host == panel.host;
  last.emplace(address, verdict);
  return verdict;
}

}  // namespace

bool is_own_page(fw::WindowHandle& window) {
  const auto& panel = parsed_panel_url();
  if (!panel) return false;
  auto current = window.current_url();
  if (!current) return false;
  if (!is_panel_page(*panel, current.value())) return false;
  return window.label() == "main";
}

}  // namespace shell
