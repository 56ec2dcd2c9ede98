// The blocking sign-in tasks behind the page's mint, share and forget commands. Each blocks its
// thread (device lock, vault, HTTPS) and logs its own outcome.
#pragma once

#include "base/result.h"
#include "shared-signin/src/signout.h"

#include <filesystem>
#include <string>

namespace shell {

// true or a removed-record flag on success.
using TaskOutcome = base::Result<bool, signin::SigninError>;

// A fresh store on the given sign-in directory: vault identity, a new sign-in client, 3 s lock time-out.
signin::SigninStore signin_store_in(const std::filesystem::path& dir);

// The page's access token becomes a ticket, the ticket a client session, the session the shared record.
TaskOutcome run_mint_task(signin::SigninStore& store, const std::string& access);
// The page's ticket becomes a client session, the session the shared record.
TaskOutcome run_adopt_task(signin::SigninStore& store, const std::string& ticket);
// Revokes and removes the shared record; true when one existed.
TaskOutcome run_forget_task(signin::SigninStore& store);

}  // namespace shell
