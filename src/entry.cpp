#include "entry.h"

#include "panel.h"

#include <glib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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

std::string set_env_default(const char* name) {
  std::lock_guard guard(environment_lock);
  if (setenv(name, "1", 1) == 0) return {};
  const int error = errno;
  return std::string("unable to set environment variable ") + name + " to \"1\": " + std::strerror(error);
}

std::string apply_webkit_env_defaults() {
  for (std::string_view name : kWebkitEnvDefaults) {
    const std::string variable(name);
    if (std::getenv(variable.c_str()) != nullptr) continue;
    if (std::string failure = set_env_default(variable.c_str()); !failure.empty()) return failure;
  }
  return {};
}

std::string choose_panel_address(std::span<const std::string_view> args) {
  if (args.size() >= 2) {
    const std::string_view candidate = args[1];
    if (g_utf8_validate(candidate.data(), static_cast<gssize>(candidate.size()), nullptr) &&
        is_permitted_address(candidate)) {
      return std::string(candidate);
    }
  }
  return default_panel_url();
}

}  // namespace shell
