#include "signin_dir.h"
#include "signin_dir_open.h"
#include "base/utf8.h"
#include "base/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

namespace signin {

using base::UniqueFd;
namespace {

constexpr const char kMarkerName[] = "signed-out-at";

// Far more than any marker holds (a signed 64-bit number, a line feed and some blanks).
constexpr std::size_t kMaxMarkerBytes = 4096;

// Opens the marker without following a symbolic link and without blocking on a FIFO; only a regular file
// counts as the marker.
UniqueFd open_marker(int dir_fd, int flags) {
  UniqueFd fd(::openat(dir_fd, kMarkerName, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
  struct stat st {};
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return UniqueFd();
  return fd;
}

// The whole marker text; none when it cannot be read or is larger than any marker.
std::optional<std::string> read_marker_text(int dir_fd) {
  UniqueFd fd = open_marker(dir_fd, O_RDONLY);
  if (!fd.valid()) return std::nullopt;
  std::string content;
  char buffer[1024];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) return content;
    content.append(buffer, static_cast<std::size_t>(n));
    if (content.size() > kMaxMarkerBytes) return std::nullopt;
  }
}

// An optional single '+' or '-', then one or more ASCII digits, within the signed 64-bit range.
std::optional<int64_t> parse_signed_decimal(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  // from_chars takes the minus sign itself but not a plus sign.
  const std::string_view number = text.front() == '+' ? digits : text;
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

int64_t read_marker(int dir_fd) {
  const auto content = read_marker_text(dir_fd);
  if (!content || !base::is_valid_utf8(*content)) return 0;
  return parse_signed_decimal(base::trim_unicode_space(*content)).value_or(0);
}

}  // namespace

int64_t read_signed_out_at(const std::filesystem::path& dir) {
  auto opened = open_signin_dir(dir, DirUse::Read);
  if (!opened) return 0;
  return read_marker(opened->get());
}

void advance_signed_out_at(const std::filesystem::path& dir) {
  auto opened = open_signin_dir(dir, DirUse::Create);
  if (!opened) return;
  const int dir_fd = opened->get();

  const int64_t previous = read_marker(dir_fd);
  // The largest value cannot be exceeded; it stays the largest rather than wrapping round.
  const int64_t after_previous = previous == std::numeric_limits<int64_t>::max() ? previous : previous + 1;
  const int64_t value = std::max(now_millis(), after_previous);

  // Truncated only once it is known to be the marker file itself, not what a planted link points at.
  UniqueFd fd = open_marker(dir_fd, O_WRONLY | O_CREAT);
  if (!fd.valid() || ::ftruncate(fd.get(), 0) != 0) return;
  write_all(fd.get(), std::to_string(value) + "\n");
}

}  // namespace signin
