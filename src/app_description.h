// The shell as the framework sees it: its identity, embedded assets and access policy, taken from the
// application context.
#pragma once

#include "config/app_context.h"
#include "framework/app.h"

namespace shell {

// The program's application context, with the shell's command names and the framework's key format.
config::AppContext build_shell_context();

fw::AppDescription describe_app(config::AppContext context);

}  // namespace shell
