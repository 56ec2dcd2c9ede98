#include "commands/update_dir.h"

#include "base/os_error.h"
#include "base/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace shell {
namespace {

fw::Result<void> make_dirs(const std::filesystem::path& dir) {
  std::filesystem::path partial;
  for (const auto& part : dir) {
    partial /= part;
    if (part == partial.root_path() || part.empty()) continue;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return fw::err(base::os_error_text(errno));
  }
  return {};
}

struct DirClose {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// Appends U+FFFD for one bad byte.
void append_replacement(std::string& out) { out += "\xEF\xBF\xBD"; }


}  // namespace

std::filesystem::path update_download_dir() {
  const char* tmp = std::getenv("TMPDIR");
  std::filesystem::path base = (tmp && *tmp) ? std::filesystem::path(tmp) : std::filesystem::path("/tmp");
  return base / "vesko-update";
}

fw::Result<UniqueFd> open_private_dir(const std::filesystem::path& dir, bool create) {
  if (create) {
    auto made = make_dirs(dir);
    if (!made) return fw::err(made.error());
  }
  struct stat link_info {};
  if (::lstat(dir.c_str(), &link_info) != 0) return fw::err(base::os_error_text(errno));
  if (S_ISLNK(link_info.st_mode)) return fw::err("unsafe update directory: " + display_path(dir) + " is a symbolic link");
  UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return fw::err(base::os_error_text(errno));
  // Checked on what was opened, so a swap after the lstat above changes nothing.
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return fw::err(base::os_error_text(errno));
  if (info.st_uid != ::geteuid())
    return fw::err("unsafe update directory: " + display_path(dir) + " belongs to another user");
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return fw::err("unsafe update directory: " + display_path(dir) + " is writable by others");
  return fd;
}

void remove_update_entries_except(int dir, const std::filesystem::path& dir_path,
                                  std::initializer_list<std::string_view> keep) {
  std::vector<std::string> names;
  {
    UniqueFd listing(::fcntl(dir, F_DUPFD_CLOEXEC, 0));
    if (!listing.valid()) return;
    std::unique_ptr<DIR, DirClose> entries(::fdopendir(listing.get()));
    if (!entries) return;
    (void)listing.release();  // the listing owns it now
    while (const dirent* entry = ::readdir(entries.get())) {
      const std::string_view name(entry->d_name);
      if (name == "." || name == ".." || std::find(keep.begin(), keep.end(), name) != keep.end()) continue;
      names.emplace_back(name);
    }
  }
  for (const auto& name : names) {
    if (::unlinkat(dir, name.c_str(), 0) == 0 || errno != EISDIR) continue;
    std::error_code ignored;
    std::filesystem::remove_all(dir_path / name, ignored);  // a copy's private directory
  }
}

std::string display_path(const std::filesystem::path& path) {
  const std::string& raw = path.native();
  std::string out;
  out.reserve(raw.size());
  for (size_t pos = 0; pos < raw.size();) {
    const size_t len = base::char_length(std::string_view(raw).substr(pos));
    if (len == 0) {
      append_replacement(out);
      ++pos;
    } else {
      out.append(raw, pos, len);
      pos += len;
    }
  }
  return out;
}

}  // namespace shell
