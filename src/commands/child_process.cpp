#include "commands/child_process.h"

#include "base/glib_ptr.h"
#include "base/os_error.h"

#include <glib.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <system_error>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace shell {
namespace {

class SpawnActions {
 public:
  SpawnActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
  ~SpawnActions() {
    if (ok_) posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  bool ok() const { return ok_; }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
  bool ok_ = false;
};

// The program and its arguments as exec takes them; they point into `command`.
fw::Result<std::vector<char*>> exec_arguments(const ChildCommand& command) {
  std::vector<char*> argv;
  argv.reserve(command.args.size() + 2);
  argv.push_back(const_cast<char*>(command.program.c_str()));
  for (const auto& a : command.args) {
    if (a.find('\0') != std::string::npos) return fw::err("argument contains a NUL character");
    argv.push_back(const_cast<char*>(a.c_str()));
  }
  argv.push_back(nullptr);
  if (command.program.empty() || command.program.find('\0') != std::string::npos)
    return fw::err(base::os_error_text(ENOENT));
  return argv;
}

bool searches_path(const ChildCommand& command) { return command.program.find('/') == std::string::npos; }

fw::Result<pid_t> spawn(const ChildCommand& command) {
  std::vector<char*> argv = TRY(exec_arguments(command));

  SpawnActions actions;
  if (!actions.ok()) return fw::err(base::os_error_text(ENOMEM));
  if (command.streams == Streams::OutputsToDevNull) {
    if (posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0) != 0 ||
        posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0) != 0)
      return fw::err(base::os_error_text(ENOMEM));
  }
  const bool search = searches_path(command);
  pid_t pid = -1;
  int rc = 0;
  // A file we just wrote may still be open for writing in a child forked by another thread for a
  // moment (ETXTBSY); give that child the time to reach its exec.
  for (int attempt = 0; attempt < 20; ++attempt) {
    rc = search ? posix_spawnp(&pid, command.program.c_str(), actions.get(), nullptr, argv.data(), environ)
                : posix_spawn(&pid, command.program.c_str(), actions.get(), nullptr, argv.data(), environ);
    if (rc != ETXTBSY) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (rc != 0) return fw::err(base::os_error_text(rc));
  return pid;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

fw::Result<int> run_and_wait(const ChildCommand& command) {
  return wait_for(TRY(spawn(command)));
}

fw::Result<void> start_detached(const ChildCommand& command) {
  const pid_t child = TRY(spawn(command));
  try {
    std::thread([child] { wait_for(child); }).detach();
  } catch (const std::system_error&) {
    // No thread to reap it: the child still runs, and is reaped when the shell ends.
  }
  return {};
}

fw::Result<void> start_unparented(const ChildCommand& command) {
  std::vector<char*> argv = TRY(exec_arguments(command));
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib starts the program through an intermediate child that it
  // reaps at once.
  int flags = command.streams == Streams::Inherit ? G_SPAWN_CHILD_INHERITS_STDIN
                                                  : G_SPAWN_CHILD_INHERITS_STDIN | G_SPAWN_STDOUT_TO_DEV_NULL |
                                                        G_SPAWN_STDERR_TO_DEV_NULL;
  if (searches_path(command)) flags |= G_SPAWN_SEARCH_PATH;
  base::GErrorPtr error;
  if (!g_spawn_async(nullptr, argv.data(), nullptr, static_cast<GSpawnFlags>(flags), nullptr, nullptr, nullptr,
                     error.out())) {
    return fw::err(error ? base::message_of(error) : "unable to start the program");
  }
  return {};
}

}  // namespace shell
