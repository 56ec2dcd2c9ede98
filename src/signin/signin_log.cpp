#include "src/signin/signin_log.h"

#include <cerrno>
#include <mutex>
#include <set>
#include <string>

#include <unistd.h>

namespace shell {
namespace {

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

}  // namespace

void write_line(int fd, std::string_view text) {
  std::string line;
  line.reserve(text.size() + 1);
  line.append(text);
  line.push_back('\n');
  write_all(fd, line);
}

void log_signin_dir_refusal(const std::string& reason) {
  static std::mutex mutex;
  static std::set<std::string> reported;
  {
    std::lock_guard hold(mutex);
    if (!reported.insert(reason).second) return;
  }
  log_signin("sign-in directory not used: " + reason);
}

void log_signin(std::string_view message) {
  std::string line = "[vesko-signin] ";
  line.append(message);
  write_line(STDERR_FILENO, line);
}

}  // namespace shell
