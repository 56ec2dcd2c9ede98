// The update download directory: private to this user, never a link, never writable by others.
#pragma once

#include "base/unique_fd.h"
#include "framework/result.h"

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace shell {

using base::UniqueFd;

// "vesko-update" in TMPDIR (when set and not empty), else in /tmp.
std::filesystem::path update_download_dir();

// Creates the directory and any missing parents with mode 0700, then opens it and checks that it is
// a real directory (not a symbolic link), owned by the effective user and writable by nobody else.
// The operating system's error text, or "unsafe update directory: ..." for one that is not private.
fw::Result<UniqueFd> open_private_dir(const std::filesystem::path& dir, bool create);

// Removes everything in the open update download directory `dir` (at `dir_path`) except the entries
// named in `keep`. Failures are ignored: what cannot be removed stays.
void remove_update_entries_except(int dir, const std::filesystem::path& dir_path,
                                  std::initializer_list<std::string_view> keep);

// The name prefix of the private directories that hold the checked copies of started installers.
inline constexpr std::string_view kInstallerCopyPrefix = "run-";

// A path as valid UTF-8 text: bytes that are not UTF-8 become U+FFFD.
std::string display_path(const std::filesystem::path& path);

}  // namespace shell
