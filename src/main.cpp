// Program entry: a command-line sign-in mode, or the desktop shell.
#include "base/os_error.h"
#include "app_description.h"
#include "dispatcher.h"
#include "entry.h"
#include "framework/app.h"
#include "boot_locale.h"
#include "main_window.h"
#include "shared-signin/src/signin_dir.h"
#include "signin/cli_modes.h"
#include "signin/signin_log.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {
namespace {

constexpr size_t kContextThreadStack = 8 * 1024 * 1024;

[[noreturn]] void stop(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stdout);
  std::_Exit(101);
}

struct ContextJob {
  std::optional<config::AppContext> context;
};

void* build_context_on_thread(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  try {
    job->context.emplace(build_shell_context());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "application context builder failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "application context builder failed\n");
  }
  return nullptr;
}

// Builds the application context on its own thread with an 8 MiB stack and waits for it.
config::AppContext build_context() {
  ContextJob job;
  pthread_attr_t attributes;
  int rc = pthread_attr_init(&attributes);
  if (rc == 0) {
    rc = pthread_attr_setstacksize(&attributes, kContextThreadStack);
    pthread_t thread;
    if (rc == 0) rc = pthread_create(&thread, &attributes, build_context_on_thread, &job);
    pthread_attr_destroy(&attributes);
    if (rc == 0) rc = pthread_join(thread, nullptr);
  }
  if (rc != 0) stop(std::string("unable to create thread with 8MiB stack: ") + base::os_error_text(rc));
  if (!job.context) stop("creating the generated application context failed");
  return std::move(*job.context);
}

[[noreturn]] void shell_main(int argc, char** argv) {
  std::vector<std::string_view> args(argv, argv + argc);
  switch (select_cli_mode(args)) {
    case CliMode::SigninState:
      std::exit(signin_state_mode());
    case CliMode::Signout:
      std::exit(signout_mode());
    case CliMode::Shell:
      break;
  }
  signin::set_dir_refusal_reporter(log_signin_dir_refusal);

  if (auto applied = apply_webkit_env_defaults(); !applied) stop(applied.error());
  std::string panel = choose_panel_address(args);
  args.clear();
  args.shrink_to_fit();

  std::string title = window_title_for_locale();

  fw::Builder builder;
  builder.invoke_handler(app_invoke_handler)
      .setup([title = std::move(title), panel = std::move(panel)](fw::AppHandle& app) {
        return setup_main_window(app, title, panel);
      });

  config::AppContext context = build_context();

  auto app = builder.build(describe_app(std::move(context)));
  if (!app) stop("error while running vesko desktop shell: " + app.error());
  app->run([](const std::string& error) { stop("error while running vesko desktop shell: " + error); });
}

}  // namespace
}  // namespace shell

int main(int argc, char** argv) { shell::shell_main(argc, argv); }
