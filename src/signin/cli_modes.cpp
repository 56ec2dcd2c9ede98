#include "src/signin/cli_modes.h"

#include "shared-signin/src/record.h"
#include "shared-signin/src/signout.h"
#include "src/signin/signin_log.h"

#include <cerrno>
#include <csignal>
#include <system_error>
#include <thread>
#include <variant>

#include <fcntl.h>
#include <unistd.h>

namespace shell {
namespace {

// An interrupted sign-out gives the device lock back before it ends. The signals that end a process from a
// terminal or the session are caught by a handler that only passes the signal's number through a pipe
// (libraries may have started threads of their own, so any thread can take the signal); a thread of our
// own then removes the lock file and lets the signal end the process as it would have. A signal that
// was ignored when the program started (a background job's SIGINT, nohup's SIGHUP) stays ignored.
int interrupt_pipe[2] = {-1, -1};

void on_interrupt(int sig) {
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(sig);
  [[maybe_unused]] const auto written = ::write(interrupt_pipe[1], &number, 1);
  errno = saved;
}

void release_the_lock_when_interrupted() {
  if (::pipe2(interrupt_pipe, O_CLOEXEC) != 0) return;
  try {
    std::thread([] {
      unsigned char number = 0;
      ssize_t n;
      while ((n = ::read(interrupt_pipe[0], &number, 1)) < 0 && errno == EINTR) {
      }
      if (n != 1) return;
      signin::release_device_locks_before_exit();
      std::signal(number, SIG_DFL);
      std::raise(number);
    }).detach();
  } catch (const std::system_error&) {
    return;  // no thread: the signals act as before
  }
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    if (::sigaction(sig, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction handler {};
    handler.sa_handler = on_interrupt;
    sigemptyset(&handler.sa_mask);
    handler.sa_flags = SA_RESTART;
    ::sigaction(sig, &handler, nullptr);
  }
}

}  // namespace

int signin_state_mode() {
  auto store = signin::make_signin_store();
  // A vault that cannot be read counts as signed out.
  const auto stored = signin::read_shared_record(store.vault);
  const bool signed_in = stored && stored->has_value();
  write_line(STDOUT_FILENO, signed_in ? "shared sign-in: signed in" : "shared sign-in: signed out");
  return 0;
}

int signout_mode() {
  release_the_lock_when_interrupted();
  signin::set_dir_refusal_reporter(log_signin_dir_refusal);
  auto store = signin::make_signin_store();
  auto outcome = signin::logout_shared_session(store);
  if (!outcome) {
    write_line(STDERR_FILENO, "shared sign-in: sign-out failed (" + outcome.error().text() + ")");
    return 2;
  }
  write_line(STDOUT_FILENO, *outcome ? "shared sign-in: signed out (record removed)"
                                     : "shared sign-in: signed out (no record)");
  return 0;
}

}  // namespace shell
