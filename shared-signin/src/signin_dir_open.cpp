/*
 * Turns a path into an open directory descriptor or a reason text: optional creation, then the
 * open, then an ownership check on what was opened. Refusals also go to the process-wide reporter,
 * if one is set.
 */
#include "signin_dir_open.h"

#include "signin_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

namespace signin {
namespace {

std::atomic<DirRefusalReporter> refusal_reporter{nullptr};

std::string refused(const std::filesystem::path& dir, const std::string& why) {
  std::string reason = dir.native() + " " + why;
  // Loaded once, so the null test and the call use the same pointer even if another thread changes
  // it.
  if (DirRefusalReporter report = refusal_reporter.load()) report(reason);
  return reason;
}

}  // namespace

void set_dir_refusal_reporter(DirRefusalReporter reporter) { refusal_reporter.store(reporter); }

base::Result<base::UniqueFd, std::string> open_signin_dir(const std::filesystem::path& dir, DirUse use) {
  if (use == DirUse::Create) {
    std::error_code ec;
    if (dir.has_parent_path()) std::filesystem::create_directories(dir.parent_path(), ec);
    if (ec) return base::fail(refused(dir, "cannot be made: " + ec.message()));
    // An existing entry of any type passes here; the open below judges it.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
      return base::fail(refused(dir, "cannot be made: " + std::system_category().message(errno)));
  }
  // O_NOFOLLOW guards only the last path component; links among the parents are still followed.
  base::UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) {
    // Saved first, since lstat may overwrite errno.
    const int err = errno;
    if (err == ELOOP || err == ENOTDIR) {
      // Refused either way; the link test only words the reason.
      struct stat st {};
      const bool link = ::lstat(dir.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
      return base::fail(refused(dir, link ? "is a symbolic link" : "is not a directory"));
    }
    if (err == ENOENT && use == DirUse::Read) return base::fail(std::system_category().message(err));
    return base::fail(refused(dir, "cannot be opened: " + std::system_category().message(err)));
  }
  struct stat st {};
  // Examines the descriptor, not the path, so a later swap cannot alter the answer.
  if (::fstat(fd.get(), &st) != 0)
    return base::fail(refused(dir, "cannot be examined: " + std::system_category().message(errno)));
  if (st.st_uid != ::geteuid()) return base::fail(refused(dir, "belongs to another user"));
  return fd;
}

}  // namespace signin
