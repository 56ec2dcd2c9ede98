// Page commands that manage windows: change the calling window, open a further window of this
// shell, start a second instance of the program.
#pragma once

#include "framework/app.h"

#include <optional>
#include <string>
#include <string_view>

namespace shell {

inline constexpr std::string_view kDefaultOpenedWindowLabel = "vesko-game";
inline constexpr size_t kMaxOpenedWindowLabelLength = 48;

struct SizeRule {
  double fallback;
  double min;
  double max;
};
inline constexpr SizeRule kWindowCtlWidth{1280, 320, 7680};
inline constexpr SizeRule kWindowCtlHeight{800, 240, 4320};
inline constexpr SizeRule kOpenedWindowWidth{1280, 480, 7680};
inline constexpr SizeRule kOpenedWindowHeight{800, 360, 4320};

// The value, or the rule's default when absent, clamped to the rule's bounds.
double sized(std::optional<double> value, const SizeRule& rule);

// The page's label reduced to A-Z, a-z, 0-9, '_' and '-', at most 48 of them; "vesko-game" when
// nothing is left or no label was given.
std::string opened_window_label(const std::optional<std::string>& requested);

// op: "size", "close", "front", "framed", "frameless", "maximize" or "fullscreen".
fw::CommandResult vesko_window_ctl(fw::WindowHandle& window, const std::string& op, std::optional<double> width,
                                   std::optional<double> height);

// Opens a window on an https address of the panel host, or brings the window of that label to the front.
fw::CommandResult vesko_open_window(fw::AppHandle& app, const std::string& url, std::optional<double> width,
                                    std::optional<double> height, const std::optional<std::string>& label,
                                    const std::optional<std::string>& title);

// Starts this program again, on an https address of the panel host; does not wait for it.
fw::CommandResult vesko_open_app_window(const std::string& url);

}  // namespace shell
