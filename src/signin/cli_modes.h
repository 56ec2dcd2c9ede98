// --vesko-signin-state and --vesko-signout.
#pragma once

namespace shell {

int signin_state_mode();
int signout_mode();

}  // namespace shell
