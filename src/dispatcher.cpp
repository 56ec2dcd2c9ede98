#include "dispatcher.h"

#include "commands/speech.h"
#include "commands/update.h"
#include "commands/window_commands.h"
#include "framework/args.h"
#include "panel.h"
#include "signin/page_commands.h"

#include <array>
#include <utility>

namespace shell {
namespace {

using fw::CommandResult;

void answer(const fw::Invoke& call, CommandResult result) { call.resolver.resolve(std::move(result)); }

// The own-page test for the page that made the call, taken while the call is delivered.
bool own_page_when_called(const fw::Invoke& call) {
  if (!call.window) return false;
  fw::WindowHandle window = *call.window;
  return is_own_page(window);
}

CommandResult tts_available_command(fw::Invoke&) { return tts_available(); }

CommandResult tts_speak_command(fw::Invoke& call) {
  const std::string text = TRY(fw::take_text(call, "text"));
  const std::optional<std::string> lang = TRY(fw::take_opt_text(call, "lang"));
  const float rate = TRY(fw::take_opt_f32(call, "rate", 1.0f));
  return tts_speak(text, lang, rate);
}

CommandResult tts_stop_command(fw::Invoke&) { return tts_stop(); }

CommandResult gate_open_command(fw::Invoke& call) {
  fw::WindowHandle window = TRY(fw::take_window(call));
  return vesko_gate_open(window);
}

CommandResult app_ready_command(fw::Invoke& call) {
  fw::WindowHandle window = TRY(fw::take_window(call));
  return vesko_app_ready(window);
}

CommandResult update_begin_command(fw::Invoke& call) {
  const std::shared_ptr<UpdateSlot> slot = TRY(fw::take_state<UpdateSlot>(call, "slot"));
  const std::string filename = TRY(fw::take_text(call, "filename"));
  const std::optional<uint64_t> total = TRY(fw::take_opt_u64(call, "total"));
  return vesko_update_begin(*slot, filename, total);
}

CommandResult update_chunk_command(fw::Invoke& call) {
  fw::AppHandle app = call.app;
  const std::shared_ptr<UpdateSlot> slot = TRY(fw::take_state<UpdateSlot>(call, "slot"));
  const std::string data = TRY(fw::take_text(call, "data"));
  return vesko_update_chunk(app, *slot, data);
}

CommandResult update_install_command(fw::Invoke& call) {
  fw::AppHandle app = call.app;
  const std::shared_ptr<UpdateSlot> slot = TRY(fw::take_state<UpdateSlot>(call, "slot"));
  return vesko_update_install(app, *slot);
}

CommandResult open_app_window_command(fw::Invoke& call) {
  const std::string url = TRY(fw::take_text(call, "url"));
  return vesko_open_app_window(url);
}

CommandResult signin_state_command(fw::Invoke& call) {
  const fw::WindowHandle window = TRY(fw::take_window(call));
  return vesko_signin_state(window);
}

CommandResult window_ctl_command(fw::Invoke& call) {
  fw::WindowHandle window = TRY(fw::take_window(call));
  const std::string op = TRY(fw::take_text(call, "op"));
  const std::optional<double> width = TRY(fw::take_opt_f64(call, "width"));
  const std::optional<double> height = TRY(fw::take_opt_f64(call, "height"));
  return vesko_window_ctl(window, op, width, height);
}

CommandResult open_window_command(fw::Invoke& call) {
  fw::AppHandle app = call.app;
  const std::string url = TRY(fw::take_text(call, "url"));
  const std::optional<double> width = TRY(fw::take_opt_f64(call, "width"));
  const std::optional<double> height = TRY(fw::take_opt_f64(call, "height"));
  const std::optional<std::string> label = TRY(fw::take_opt_text(call, "label"));
  const std::optional<std::string> title = TRY(fw::take_opt_text(call, "title"));
  return vesko_open_window(app, url, width, height, label, title);
}

void window_ctl_task(fw::Invoke call, bool) { answer(call, window_ctl_command(call)); }
void open_window_task(fw::Invoke call, bool) { answer(call, open_window_command(call)); }
void signin_forget_task(fw::Invoke call, bool) { vesko_signin_forget(std::move(call)); }

constexpr auto kAppCommands = std::to_array<AppCommand>({
    {"vesko_window_ctl", TaskCommand{window_ctl_task}},
    {"vesko_open_window", TaskCommand{open_window_task}},
    {"vesko_open_app_window", InlineCommand{open_app_window_command}},
    {"vesko_gate_open", InlineCommand{gate_open_command}},
    {"vesko_gate_show", InlineCommand{gate_open_command}},
    {"vesko_app_ready", InlineCommand{app_ready_command}},
    {"vesko_update_begin", InlineCommand{update_begin_command}},
    {"vesko_update_chunk", InlineCommand{update_chunk_command}},
    {"vesko_update_install", InlineCommand{update_install_command}},
    {"vesko_signin_mint", TaskCommand{vesko_signin_mint}},
    {"vesko_signin_share", TaskCommand{vesko_signin_share}},
    {"vesko_signin_state", InlineCommand{signin_state_command}},
    {"vesko_signin_forget", TaskCommand{signin_forget_task}},
    {"vesko_signin_forget_here", TaskCommand{vesko_signin_forget_here}},
    {"tts_available", InlineCommand{tts_available_command}},
    {"tts_speak", InlineCommand{tts_speak_command}},
    {"tts_stop", InlineCommand{tts_stop_command}},
});

// Each name once, and none of them one that the manifest permits unserved.
constexpr bool rows_are_sound() {
  for (size_t i = 0; i < kAppCommands.size(); ++i) {
    const AppCommand& row = kAppCommands[i];
    if (row.name.empty()) return false;
    for (size_t j = 0; j < i; ++j) {
      if (kAppCommands[j].name == row.name) return false;
    }
    for (std::string_view unserved : kUnservedPermittedCommands) {
      if (unserved == row.name) return false;
    }
  }
  return true;
}
static_assert(rows_are_sound());

}  // namespace

std::span<const AppCommand> app_commands() { return kAppCommands; }

std::vector<std::string> permitted_command_names() {
  std::vector<std::string> names;
  for (const AppCommand& command : kAppCommands) names.emplace_back(command.name);
  for (std::string_view name : kUnservedPermittedCommands) names.emplace_back(name);
  return names;
}

const AppCommand* find_app_command(std::string_view name) {
  for (const AppCommand& command : kAppCommands) {
    if (command.name.size() == name.size() && command.name == name) return &command;
  }
  return nullptr;
}

bool dispatch_app_command(fw::Invoke& call) {
  const AppCommand* command = find_app_command(call.cmd);
  if (!command) return false;
  if (const auto* run_inline = std::get_if<InlineCommand>(&command->handler)) {
    answer(call, (*run_inline)(call));
    return true;
  }
  const TaskCommand task = std::get<TaskCommand>(command->handler);
  const bool own = own_page_when_called(call);
  fw::AppHandle app = call.app;
  app.spawn([call = std::move(call), task, own]() mutable { task(std::move(call), own); });
  return true;
}

bool app_invoke_handler(fw::Invoke& call) { return dispatch_app_command(call); }

CommandResult vesko_gate_open(fw::WindowHandle& window) {
  if (!is_own_page(window)) return fw::err("gate: not the application's own page");
  auto shown = window.show();
  if (!shown) return fw::err(shown.error());
  return CommandResult(nullptr);
}

CommandResult vesko_app_ready(fw::WindowHandle& window) {
  if (!is_own_page(window)) return fw::err("ready: not the application's own page");
  return CommandResult(nullptr);
}

}  // namespace shell
