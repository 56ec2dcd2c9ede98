#include "entry.h"

#include "base/os_error.h"
#include "base/utf8.h"
#include "panel.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace shell {
namespace {

std::mutex environment_lock;

bool has_argument(std::span<const std::string_view> args, std::string_view flag) {
  for (std::string_view arg : args) {
    if (arg == flag) return true;
  }
  return false;
}

}  // namespace

CliMode select_cli_mode(std::span<const std::string_view> args) {
  if (has_argument(args, "--vesko-signin-state")) return CliMode::SigninState;
  if (has_argument(args, "--vesko-signout")) return CliMode::Signout;
  return CliMode::Shell;
}

base::Result<void, std::string> set_env_default(const char* name) {
  std::lock_guard guard(environment_lock);
  if (setenv(name, "1", 1) == 0) return {};
  const int error = errno;
  return base::fail(std::string("unable to set environment variable ") + name + " to \"1\": " +
                    base::os_error_text(error));
}

base::Result<void, std::string> apply_webkit_env_defaults() {
  for (std::string_view name : kWebkitEnvDefaults) {
    const std::string variable(name);
    if (std::getenv(variable.c_str()) != nullptr) continue;
    TRY(set_env_default(variable.c_str()));
  }
  return {};
}

std::string choose_panel_address(std::span<const std::string_view> args) {
  if (args.size() >= 2) {
    const std::string_view candidate = args[1];
    if (base::is_valid_utf8(candidate) && is_permitted_address(candidate)) {
      return std::string(candidate);
    }
  }
  return default_panel_url();
}

}  // namespace shell
