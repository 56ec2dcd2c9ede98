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

struct NamedCommand {
  std::string_view name;
  AppCommand command;
};

constexpr std::array<NamedCommand, 17> kCommands{{
    {"tts_available", AppCommand::TtsAvailable},
    {"tts_speak", AppCommand::TtsSpeak},
    {"tts_stop", AppCommand::TtsStop},
    {"vesko_gate_open", AppCommand::GateOpen},
    {"vesko_gate_show", AppCommand::GateShow},
    {"vesko_app_ready", AppCommand::AppReady},
    {"vesko_update_begin", AppCommand::UpdateBegin},
    {"vesko_update_chunk", AppCommand::UpdateChunk},
    {"vesko_update_install", AppCommand::UpdateInstall},
    {"vesko_window_ctl", AppCommand::WindowCtl},
    {"vesko_open_window", AppCommand::OpenWindow},
    {"vesko_open_app_window", AppCommand::OpenAppWindow},
    {"vesko_signin_mint", AppCommand::SigninMint},
    {"vesko_signin_share", AppCommand::SigninShare},
    {"vesko_signin_state", AppCommand::SigninState},
    {"vesko_signin_forget", AppCommand::SigninForget},
    {"vesko_signin_forget_here", AppCommand::SigninForgetHere},
}};

void answer(const fw::Invoke& call, CommandResult result) { call.resolver.resolve(std::move(result)); }

// Takes one argument; on failure answers the call with the framework's rejection and gives false.
template <class T>
bool take(const fw::Invoke& call, fw::Result<T>&& taken, T& out) {
  if (!taken) {
    answer(call, CommandResult::failure(taken.error()));
    return false;
  }
  out = std::move(taken.value());
  return true;
}

// Moves the whole call into a task on the task pool; the task answers it.
template <class Body>
void spawn_task(fw::Invoke& call, Body body) {
  fw::AppHandle app = call.app;
  app.spawn([call = std::move(call), body]() mutable { body(call); });
}

// The own-page test for the page that made the call, taken while the call is delivered: by the time a
// task runs, the window may show another page.
bool own_page_when_called(const fw::Invoke& call) {
  if (!call.window) return false;
  fw::WindowHandle window = *call.window;
  return is_own_page(window);
}

void run_window_ctl(fw::Invoke& call) {
  auto window = fw::take_window(call);
  if (!window) return answer(call, CommandResult::failure(window.error()));
  std::string op;
  std::optional<double> width, height;
  if (!take(call, fw::take_text(call, "op"), op)) return;
  if (!take(call, fw::take_opt_f64(call, "width"), width)) return;
  if (!take(call, fw::take_opt_f64(call, "height"), height)) return;
  answer(call, vesko_window_ctl(window.value(), op, width, height));
}

void run_open_window(fw::Invoke& call) {
  fw::AppHandle app = call.app;
  std::string url;
  std::optional<double> width, height;
  std::optional<std::string> label, title;
  if (!take(call, fw::take_text(call, "url"), url)) return;
  if (!take(call, fw::take_opt_f64(call, "width"), width)) return;
  if (!take(call, fw::take_opt_f64(call, "height"), height)) return;
  if (!take(call, fw::take_opt_text(call, "label"), label)) return;
  if (!take(call, fw::take_opt_text(call, "title"), title)) return;
  answer(call, vesko_open_window(app, url, width, height, label, title));
}

// Runs a command that needs only the calling window.
template <class Body>
void with_window(fw::Invoke& call, Body body) {
  auto window = fw::take_window(call);
  if (!window) return answer(call, CommandResult::failure(window.error()));
  answer(call, body(window.value()));
}

void run_inline(fw::Invoke& call, AppCommand command) {
  switch (command) {
    case AppCommand::TtsAvailable:
      return answer(call, tts_available());
    case AppCommand::TtsSpeak: {
      std::string text;
      std::optional<std::string> lang;
      float rate = 1.0f;
      if (!take(call, fw::take_text(call, "text"), text)) return;
      if (!take(call, fw::take_opt_text(call, "lang"), lang)) return;
      if (!take(call, fw::take_opt_f32(call, "rate", 1.0f), rate)) return;
      return answer(call, tts_speak(text, lang, rate));
    }
    case AppCommand::TtsStop:
      return answer(call, tts_stop());
    case AppCommand::GateOpen:
    case AppCommand::GateShow:
      return with_window(call, [](fw::WindowHandle& window) { return vesko_gate_open(window); });
    case AppCommand::AppReady:
      return with_window(call, [](fw::WindowHandle& window) { return vesko_app_ready(window); });
    case AppCommand::UpdateBegin: {
      std::shared_ptr<UpdateSlot> slot;
      std::string filename;
      std::optional<uint64_t> total;
      if (!take(call, fw::take_state<UpdateSlot>(call, "slot"), slot)) return;
      if (!take(call, fw::take_text(call, "filename"), filename)) return;
      if (!take(call, fw::take_opt_u64(call, "total"), total)) return;
      return answer(call, vesko_update_begin(*slot, filename, total));
    }
    case AppCommand::UpdateChunk: {
      fw::AppHandle app = call.app;
      std::shared_ptr<UpdateSlot> slot;
      std::string data;
      if (!take(call, fw::take_state<UpdateSlot>(call, "slot"), slot)) return;
      if (!take(call, fw::take_text(call, "data"), data)) return;
      return answer(call, vesko_update_chunk(app, *slot, data));
    }
    case AppCommand::UpdateInstall: {
      fw::AppHandle app = call.app;
      std::shared_ptr<UpdateSlot> slot;
      if (!take(call, fw::take_state<UpdateSlot>(call, "slot"), slot)) return;
      return answer(call, vesko_update_install(app, *slot));
    }
    case AppCommand::OpenAppWindow: {
      std::string url;
      if (!take(call, fw::take_text(call, "url"), url)) return;
      return answer(call, vesko_open_app_window(url));
    }
    case AppCommand::SigninState:
      return with_window(call, [](fw::WindowHandle& window) { return vesko_signin_state(window); });
    default:
      return;  // task commands are not run here
  }
}

}  // namespace

std::optional<AppCommand> find_app_command(std::string_view name) {
  for (const NamedCommand& entry : kCommands) {
    if (entry.name.size() == name.size() && entry.name == name) return entry.command;
  }
  return std::nullopt;
}

bool dispatch_app_command(fw::Invoke& call) {
  const std::optional<AppCommand> command = find_app_command(call.cmd);
  if (!command) return false;
  switch (*command) {
    case AppCommand::WindowCtl:
      spawn_task(call, run_window_ctl);
      break;
    case AppCommand::OpenWindow:
      spawn_task(call, run_open_window);
      break;
    case AppCommand::SigninMint: {
      const bool own = own_page_when_called(call);
      spawn_task(call, [own](fw::Invoke& c) { vesko_signin_mint(std::move(c), own); });
      break;
    }
    case AppCommand::SigninShare: {
      const bool own = own_page_when_called(call);
      spawn_task(call, [own](fw::Invoke& c) { vesko_signin_share(std::move(c), own); });
      break;
    }
    case AppCommand::SigninForget:
      spawn_task(call, [](fw::Invoke& c) { vesko_signin_forget(std::move(c)); });
      break;
    case AppCommand::SigninForgetHere: {
      const bool own = own_page_when_called(call);
      spawn_task(call, [own](fw::Invoke& c) { vesko_signin_forget_here(std::move(c), own); });
      break;
    }
    default:
      run_inline(call, *command);
      break;
  }
  return true;
}

bool app_invoke_handler(fw::Invoke& call) { return dispatch_app_command(call); }

CommandResult vesko_gate_open(fw::WindowHandle& window) {
  if (!is_own_page(window)) return CommandResult::failure("gate: not the application's own page");
  auto shown = window.show();
  return shown ? CommandResult::success(nullptr) : CommandResult::failure(shown.error());
}

CommandResult vesko_app_ready(fw::WindowHandle& window) {
  if (!is_own_page(window)) return CommandResult::failure("ready: not the application's own page");
  return CommandResult::success(nullptr);
}

}  // namespace shell
