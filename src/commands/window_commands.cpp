#include "commands/window_commands.h"

#include "commands/child_process.h"
#include "init_scripts.h"
#include "panel.h"
#include "url/url.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace shell {
namespace {

using fw::CommandResult;

CommandResult done(const fw::Result<void>& result) {
  if (!result) return fw::err(result.error());
  return CommandResult(nullptr);
}

bool is_label_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// An https address on the panel host, in the form the URL parser writes it back.
struct AddressCheck {
  enum class Outcome { Permitted, NoPanelAddress, BadAddress, ForeignHost } outcome;
  std::string panel_serialized;
  std::string address_serialized;
};

AddressCheck check_address(const std::string& text) {
  const auto panel = url::parse(default_panel_url());
  if (!panel) return {AddressCheck::Outcome::NoPanelAddress, {}, {}};
  const auto address = url::parse(text);
  if (!address) return {AddressCheck::Outcome::BadAddress, {}, {}};
  if (address->scheme != "https" || !address->host || address->host != panel->host) {
    return {AddressCheck::Outcome::ForeignHost, {}, {}};
  }
  return {AddressCheck::Outcome::Permitted, panel->href(), address->href()};
}

}  // namespace

double sized(std::optional<double> value, const SizeRule& rule) {
  return std::clamp(value.value_or(rule.fallback), rule.min, rule.max);
}

std::string opened_window_label(const std::optional<std::string>& requested) {
  std::string label;
  if (requested) {
    for (char c : *requested) {
      if (!is_label_character(c)) continue;
      label += c;
      if (label.size() == kMaxOpenedWindowLabelLength) break;
    }
  }
  return label.empty() ? std::string(kDefaultOpenedWindowLabel) : label;
}

CommandResult vesko_window_ctl(fw::WindowHandle& window, const std::string& op, std::optional<double> width,
                               std::optional<double> height) {
  if (op == "size") {
    const double w = sized(width, kWindowCtlWidth);
    const double h = sized(height, kWindowCtlHeight);
    (void)window.set_fullscreen(false);
    (void)window.unmaximize();
    if (auto resized = window.set_inner_size(w, h); !resized) return fw::err(resized.error());
    (void)window.center();
    return CommandResult(nullptr);
  }
  if (op == "close") return done(window.close());
  if (op == "front") {
    (void)window.show();
    return done(window.set_focus());
  }
  if (op == "framed") return done(window.set_decorations(true));
  if (op == "frameless") return done(window.set_decorations(false));
  if (op == "maximize") return done(window.maximize());
  if (op == "fullscreen") return done(window.set_fullscreen(true));
  return fw::err("vesko_window_ctl: unknown op");
}

CommandResult vesko_open_window(fw::AppHandle& app, const std::string& url, std::optional<double> width,
                                std::optional<double> height, const std::optional<std::string>& label,
                                const std::optional<std::string>& title) {
  const AddressCheck check = check_address(url);
  switch (check.outcome) {
    case AddressCheck::Outcome::NoPanelAddress: return fw::err("vesko_open_window: no panel address");
    case AddressCheck::Outcome::BadAddress: return fw::err("vesko_open_window: bad address");
    case AddressCheck::Outcome::ForeignHost: return fw::err("vesko_open_window: foreign host refused");
    case AddressCheck::Outcome::Permitted: break;
  }

  const std::string window_label = opened_window_label(label);
  if (auto existing = app.get_window(window_label)) {
    (void)existing->show();
    (void)existing->set_focus();
    return CommandResult(nullptr);
  }

  fw::WindowOptions options;
  options.label = window_label;
  options.url = fw::ExternalUrl{check.address_serialized};
  options.title = title ? *title : std::string(kDefaultWindowTitle);
  options.width = sized(width, kOpenedWindowWidth);
  options.height = sized(height, kOpenedWindowHeight);
  options.focused = true;
  options.init_scripts.push_back({opened_window_init_script(check.panel_serialized), true});

  auto built = app.build_window(std::move(options));
  if (!built) return fw::err(built.error());
  (void)built->set_focus();
  return CommandResult(nullptr);
}

CommandResult vesko_open_app_window(const std::string& url) {
  const AddressCheck check = check_address(url);
  switch (check.outcome) {
    case AddressCheck::Outcome::NoPanelAddress: return fw::err("vesko_open_app_window: no panel address");
    case AddressCheck::Outcome::BadAddress: return fw::err("bad address");
    case AddressCheck::Outcome::ForeignHost: return fw::err("foreign host refused");
    case AddressCheck::Outcome::Permitted: break;
  }

  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return fw::err(error.message());

  // Not our child: the new instance outlives this one and leaves no zombie behind.
  if (auto started = start_unparented({program.string(), {check.address_serialized}, Streams::Inherit}); !started)
    return fw::err(started.error());
  return CommandResult(nullptr);
}

}  // namespace shell
