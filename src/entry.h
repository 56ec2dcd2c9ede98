// The program entry's decisions: which command-line mode runs, the WebKit environment defaults and
// the panel address in effect.
#pragma once

#include "base/result.h"

#include <span>
#include <string>
#include <string_view>

namespace shell {

enum class CliMode { Shell, SigninState, Signout };

// "--vesko-signin-state" anywhere (the program name included) wins over "--vesko-signout"; only a
// whole, byte-exact argument counts.
CliMode select_cli_mode(std::span<const std::string_view> args);

inline constexpr std::string_view kWebkitEnvDefaults[] = {"WEBKIT_DISABLE_DMABUF_RENDERER",
                                                          "WEBKIT_DISABLE_COMPOSITING_MODE"};

// Sets the variable to "1" under the process environment lock; on failure, the diagnostic line to print.
base::Result<void, std::string> set_env_default(const char* name);

// Sets each WebKit default that is absent; a present one keeps its value, empty or not. On failure,
// the diagnostic of the first variable that could not be set.
base::Result<void, std::string> apply_webkit_env_defaults();

// The argument at position 1 exactly as typed when it is an https address on the panel host (and
// valid UTF-8), else the built-in panel address.
std::string choose_panel_address(std::span<const std::string_view> args);

}  // namespace shell
