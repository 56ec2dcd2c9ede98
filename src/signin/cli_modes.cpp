#include "src/signin/cli_modes.h"

#include "shared-signin/src/record.h"
#include "shared-signin/src/signout.h"
#include "src/signin/signin_log.h"

#include <variant>

#include <unistd.h>

namespace shell {

int signin_state_mode() {
  auto store = signin::make_signin_store();
  // A vault that cannot be read counts as signed out.
  const bool signed_in = std::holds_alternative<signin::SharedRecord>(signin::read_shared_record(store.vault));
  write_line(STDOUT_FILENO, signed_in ? "shared sign-in: signed in" : "shared sign-in: signed out");
  return 0;
}

int signout_mode() {
  auto store = signin::make_signin_store();
  auto outcome = signin::logout_shared_session(store);
  if (auto* error = std::get_if<signin::SigninError>(&outcome)) {
    write_line(STDERR_FILENO, "shared sign-in: sign-out failed (" + error->text() + ")");
    return 2;
  }
  write_line(STDOUT_FILENO, std::get<bool>(outcome) ? "shared sign-in: signed out (record removed)"
                                                    : "shared sign-in: signed out (no record)");
  return 0;
}

}  // namespace shell
