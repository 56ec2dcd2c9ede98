// The application the framework tests run with: the program's fixed data and access policy, with the
// commands the tests' handlers serve, and one that no handler serves, as the application's commands.
#pragma once

#include "app_description.h"
#include "config/app_context.h"
#include "framework/command_key.h"

inline fw::AppDescription test_app_context() {
  return shell::describe_app(config::build_app_context(
      config::compiled_assets(),
      {"tts_available", "tts_speak", "vesko_update_begin", "vesko_update_chunk", "vesko_signin_mint",
       "vesko_signin_share", "rilo_devtools"},
      &fw::core_command_key));
}
