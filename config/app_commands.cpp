// The program's own page commands, as the access grant and the application's manifest name them.
#include "config/permission_manifests.h"

namespace config {

const std::vector<std::string>& app_command_names() {
  static const std::vector<std::string> names = {
      "vesko_window_ctl",     "vesko_open_window",   "vesko_open_app_window",
      "vesko_gate_open",      "vesko_gate_show",     "vesko_app_ready",
      "vesko_update_begin",   "vesko_update_chunk",  "vesko_update_install",
      "vesko_signin_mint",    "vesko_signin_share",  "vesko_signin_state",
      "vesko_signin_forget",  "vesko_signin_forget_here",
      "tts_available",        "tts_speak",           "tts_stop",
      // Commands of the platform's browser product: permitted, but no handler serves them.
      "rilo_devtools",        "rilo_private_window", "rilo_set_options",
  };
  return names;
}

}  // namespace config
