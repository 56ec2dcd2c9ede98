#include "src/signin/cli_modes.h"

#include "shared-signin/src/record.h"
#include "shared-signin/src/signout.h"
#include "src/signin/signin_log.h"

#include <csignal>
#include <system_error>
#include <thread>
#include <variant>

#include <pthread.h>
#include <unistd.h>

namespace shell {
namespace {

// An interrupted sign-out gives the device lock back before it ends: the signals that end a process from
// a terminal or the session are blocked in every thread and taken by a thread of their own, which
// removes the lock file and then lets the signal end the process as it would have.
void release_the_lock_when_interrupted() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, sig);
  // Before any other thread exists, so that every later thread inherits the mask.
  if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return;
  try {
    std::thread([signals] {
      int sig = 0;
      if (sigwait(&signals, &sig) != 0) return;
      signin::release_device_locks_before_exit();
      std::signal(sig, SIG_DFL);
      sigset_t just_this;
      sigemptyset(&just_this);
      sigaddset(&just_this, sig);
      pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
      std::raise(sig);
    }).detach();
  } catch (const std::system_error&) {
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);  // no thread: the signals act as before
  }
}

}  // namespace

int signin_state_mode() {
  auto store = signin::make_signin_store();
  // A vault that cannot be read counts as signed out.
  const bool signed_in = std::holds_alternative<signin::SharedRecord>(signin::read_shared_record(store.vault));
  write_line(STDOUT_FILENO, signed_in ? "shared sign-in: signed in" : "shared sign-in: signed out");
  return 0;
}

int signout_mode() {
  release_the_lock_when_interrupted();
  signin::set_dir_refusal_reporter(log_signin_dir_refusal);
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
