// The page's shared sign-in commands.
#pragma once

#include "base/result.h"
#include "framework/app.h"

#include <functional>
#include <string>

namespace shell {

// Task commands: run on the task pool with the whole call; they answer through call.resolver. Their
// blocking work runs on the blocking pool and answers when it is done: no task worker waits for it.
// `own_page_when_called`: the own-page test as it stood when the call was delivered. The commands serve
// the own page only when it held then and still holds when the task runs, so a page cannot queue a call
// behind busy workers and bring the own page back into the window before its task looks.
void vesko_signin_mint(fw::Invoke call, bool own_page_when_called);
void vesko_signin_share(fw::Invoke call, bool own_page_when_called);
void vesko_signin_forget(fw::Invoke call);
void vesko_signin_forget_here(fw::Invoke call, bool own_page_when_called);
// Inline: runs on the thread that delivers the command.
fw::CommandResult vesko_signin_state(const fw::WindowHandle& window);

// Starts the forget task on the blocking pool; `then` gets a removed-record flag or an error text once
// it is done, as a task on the task pool. False at once (on the calling thread) when shared sign-in is off.
using ForgetOutcome = base::Result<bool, std::string>;
void forget_shared_record(fw::AppHandle& app, std::function<void(ForgetOutcome)> then);

}  // namespace shell
