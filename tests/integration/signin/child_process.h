// Real child processes for the tests: started with arguments, their standard output read line by line.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace signin_test {

class ChildProcess {
 public:
  // Starts argv[0] (searched on PATH) with its standard output on a pipe; standard error is inherited.
  explicit ChildProcess(const std::vector<std::string>& argv);
  ~ChildProcess();  // terminates the child when it still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The next line without its line feed; none at the end of the output.
  std::optional<std::string> read_line();
  // All remaining lines.
  std::vector<std::string> read_all_lines();
  // Waits for the end; the exit status, or -1 when it died from a signal.
  int wait();
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int stdout_fd_ = -1;
  std::string buffer_;
  bool exited_ = false;
  int status_ = -1;
};

}  // namespace signin_test
