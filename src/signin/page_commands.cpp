#include "src/signin/page_commands.h"

#include "framework/args.h"
#include "src/panel.h"
#include "shared-signin/src/record.h"
#include "shared-signin/src/signin_dir.h"
#include "src/signin/signin_log.h"
#include "src/signin/signin_tasks.h"
#include "src/signin/startup.h"
#include "src/signin/watcher.h"
#include "url/url.h"

#include <filesystem>
#include <functional>
#include <optional>

namespace shell {
namespace {

constexpr const char kNotOwnPage[] = "no";
constexpr const char kWorkerFailed[] = "worker";

using RecordTask = TaskOutcome (*)(signin::SigninStore&, const std::string&);

// The blocking task's outcome with its error as the command's text: "worker" when it ended without a result.
ForgetOutcome with_error_text(const std::optional<TaskOutcome>& outcome) {
  if (!outcome) return base::fail(std::string(kWorkerFailed));
  if (!*outcome) return base::fail(outcome->error().text());
  return outcome->value();
}

fw::CommandResult answer(const ForgetOutcome& outcome) {
  if (!outcome) return fw::err(outcome.error());
  return fw::CommandResult(*outcome);
}

void run_record_command(fw::Invoke& call, std::string_view key, RecordTask task, bool own_page_when_called) {
  auto argument = fw::take_text(call, key);
  if (!argument) return call.resolver.resolve(fw::err(argument.error()));
  auto window = fw::take_window(call);
  if (!window) return call.resolver.resolve(fw::err(window.error()));
  if (!own_page_when_called || !is_own_page(window.value()))
    return call.resolver.resolve(fw::err(kNotOwnPage));
  if (!shared_signin_enabled()) return call.resolver.resolve(fw::CommandResult(false));
  std::filesystem::path dir = signin::shared_signin_dir();
  call.app.spawn_blocking<TaskOutcome>(
      [dir, text = std::move(argument.value()), task] {
        auto store = signin_store_in(dir);
        return task(store, text);
      },
      [resolver = call.resolver](std::optional<TaskOutcome> outcome) {
        resolver.resolve(answer(with_error_text(outcome)));
      });
}

// The local clean-up of forget-here, once the forget task has removed the record.
void forget_here_locally(fw::Invoke& call, fw::WindowHandle& window, const ForgetOutcome& forgotten) {
  if (!forgotten) return call.resolver.resolve(answer(forgotten));
  // This window clears itself now; its own watcher must not do it a second time.
  last_seen_signed_out_at.exchange(signin::read_signed_out_at(signin::shared_signin_dir()));
  log_signin("forget: this app clears its cookies now");
  (void)window.clear_all_browsing_data();
  const std::string& panel = default_panel_url();
  if (url::parse(panel)) (void)window.navigate(panel);
  call.resolver.resolve(answer(forgotten));
}

}  // namespace

void forget_shared_record(fw::AppHandle& app, std::function<void(ForgetOutcome)> then) {
  if (!shared_signin_enabled()) return then(false);
  std::filesystem::path dir = signin::shared_signin_dir();
  app.spawn_blocking<TaskOutcome>(
      [dir] {
        auto store = signin_store_in(dir);
        return run_forget_task(store);
      },
      [then = std::move(then)](std::optional<TaskOutcome> outcome) { then(with_error_text(outcome)); });
}

void vesko_signin_mint(fw::Invoke call, bool own_page_when_called) {
  run_record_command(call, "access", run_mint_task, own_page_when_called);
}

void vesko_signin_share(fw::Invoke call, bool own_page_when_called) {
  run_record_command(call, "ticket", run_adopt_task, own_page_when_called);
}

void vesko_signin_forget(fw::Invoke call) {
  forget_shared_record(call.app, [resolver = call.resolver](ForgetOutcome outcome) {
    resolver.resolve(answer(outcome));
  });
}

void vesko_signin_forget_here(fw::Invoke call, bool own_page_when_called) {
  auto window = fw::take_window(call);
  if (!window) return call.resolver.resolve(fw::err(window.error()));
  if (!own_page_when_called || !is_own_page(window.value()))
    return call.resolver.resolve(fw::err(kNotOwnPage));
  fw::AppHandle app = call.app;
  forget_shared_record(app, [call, window = std::move(window.value())](ForgetOutcome forgotten) mutable {
    forget_here_locally(call, window, forgotten);
  });
}

fw::CommandResult vesko_signin_state(const fw::WindowHandle& window) {
  fw::WindowHandle caller = window;
  if (!is_own_page(caller)) return fw::err(kNotOwnPage);
  bool signed_in = false;
  if (shared_signin_enabled()) {
    auto store = signin::make_signin_store();
    // On the window's thread: no prompt, no waiting for another thread, at most a moment. A locked or
    // unresponsive vault reads as signed out.
    const auto stored = signin::read_shared_record(store.vault, signin::VaultWait::Moment);
    signed_in = stored && stored->has_value();
  }
  fw::Json state = fw::Json::object();
  state["signed_in"] = signed_in;
  return fw::CommandResult(std::move(state));
}

}  // namespace shell
