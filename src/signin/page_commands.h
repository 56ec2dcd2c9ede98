// The page's shared sign-in commands.
#pragma once

#include "framework/app.h"

namespace shell {

// Task commands: run on the task pool with the whole call; they answer through call.resolver.
void vesko_signin_mint(fw::Invoke call);
void vesko_signin_share(fw::Invoke call);
void vesko_signin_forget(fw::Invoke call);
void vesko_signin_forget_here(fw::Invoke call);
// Inline.
fw::CommandResult vesko_signin_state(const fw::WindowHandle& window);

}  // namespace shell
