// Opening the sign-in directory for use: only a real directory of this user, never through a symbolic
// link. The lock and the marker work through the open directory, so nothing swapped in under its path
// later changes what they touch.
#pragma once

#include "base/result.h"
#include "base/unique_fd.h"

#include <filesystem>
#include <string>

namespace signin {

enum class DirUse { Read, Create };

// The open directory, or the reason it is not used. With Create the directory (and its missing parents)
// is made first; a new sign-in directory gets mode 0700. With Read a missing directory is no refusal: it
// gives the error text without reporting it.
base::Result<base::UniqueFd, std::string> open_signin_dir(const std::filesystem::path& dir, DirUse use);

}  // namespace signin
