// The application's invoke handler: matches a page command's name, takes its arguments and runs it
// at once or as a task.
#pragma once

#include "framework/app.h"

#include <optional>
#include <string_view>

namespace shell {

enum class AppCommand {
  TtsAvailable,
  TtsSpeak,
  TtsStop,
  GateOpen,
  GateShow,
  AppReady,
  UpdateBegin,
  UpdateChunk,
  UpdateInstall,
  WindowCtl,
  OpenWindow,
  OpenAppWindow,
  SigninMint,
  SigninShare,
  SigninState,
  SigninForget,
  SigninForgetHere,
};

// The command of that exact name (byte for byte), if the application serves it.
std::optional<AppCommand> find_app_command(std::string_view name);

// True when the name is served: the call is then answered, now or from its task. False declines it
// unanswered.
bool dispatch_app_command(fw::Invoke& call);

// The handler given to the framework.
bool app_invoke_handler(fw::Invoke& call);

// vesko_gate_open and vesko_gate_show: shows the own page's window.
fw::CommandResult vesko_gate_open(fw::WindowHandle& window);
// vesko_app_ready: accepted from the own page only; no other effect.
fw::CommandResult vesko_app_ready(fw::WindowHandle& window);

}  // namespace shell
