// The application context the framework tests run with: the program's fixed data, with the commands
// the tests' handlers serve, and one that no handler serves, as the application's commands.
#pragma once

#include "config/app_context.h"

inline config::AppContext test_app_context() {
  return config::build_app_context(config::compiled_assets(),
                                   {"tts_available", "tts_speak", "vesko_update_begin", "vesko_update_chunk",
                                    "vesko_signin_mint", "vesko_signin_share", "rilo_devtools"});
}
