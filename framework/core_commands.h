// The framework's own command groups ("plugin:<group>|<command>"), served on the main thread.
#pragma once

#include "framework/app_state.h"

namespace fw {

// The answer of a core command, or nothing when the framework does not serve that key.
std::optional<CommandResult> serve_core_command(const std::shared_ptr<AppState>& app,
                                                const std::shared_ptr<WindowState>& caller, const Invoke& call);

// Whether the framework serves the key ("plugin:<group>|<command>").
bool serves_core_command(std::string_view key);

inline constexpr const char kFrameworkVersion[] = "1.0.0";

}  // namespace fw
