// The shell's page commands: one table gives each served name, where it runs and its handler. The
// dispatcher and the application's permission list are both made from it.
#pragma once

#include "framework/app.h"

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace shell {

// Runs on the thread that delivers the call (the main thread) and answers before the dispatcher
// returns: the command's own answer, or the rejection of an argument the call did not give as the
// command takes it.
using InlineCommand = fw::CommandResult (*)(fw::Invoke& call);

// Runs on the task pool (never on the main thread) with the whole call and answers it through
// call.resolver. `own_page_when_called` is the own-page test taken when the call was delivered: by the
// time a task runs, the window may show another page.
using TaskCommand = void (*)(fw::Invoke call, bool own_page_when_called);

struct AppCommand {
  std::string_view name;
  std::variant<InlineCommand, TaskCommand> handler;
};

// The served commands, in the order of the application's permission list.
std::span<const AppCommand> app_commands();

// Commands of the platform's browser product: the application's manifest permits them, but no
// handler serves them.
inline constexpr std::string_view kUnservedPermittedCommands[] = {"rilo_devtools", "rilo_private_window",
                                                                  "rilo_set_options"};

// Every name the application's manifest permits: the served commands, then the unserved ones.
std::vector<std::string> permitted_command_names();

// The command of that exact name (byte for byte), or null when the application serves none.
const AppCommand* find_app_command(std::string_view name);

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
