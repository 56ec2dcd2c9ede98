// Checking a finished download and starting the installer it holds.
#pragma once

#include "commands/child_process.h"
#include "commands/update.h"
#include "framework/result.h"

#include <filesystem>
#include <string_view>

namespace shell {

// What starts an installer file, by the ASCII-lower-cased final component of its path: .exe and .msi
// run themselves with "/S" "/UPDATE" "/R", .appimage runs itself, anything else goes to xdg-open.
ChildCommand installer_command(const std::filesystem::path& installer);

// Copies the signed bytes of the download (read from one open descriptor) into a fresh file in a new
// private directory beside it and checks the publisher signature on that copy, so what is started
// later is exactly what was checked. Gives the copy's path; nothing is left behind on failure.
fw::Result<std::filesystem::path> verified_installer_copy(const std::filesystem::path& download,
                                                          uint64_t expected_size, std::string_view key_file);

// The install after the slot was read: size checks ("incomplete download", "size mismatch"), the
// signature check, then the start of the checked copy ("Failed to start installer: ...").
// Gives the path of the file that was started.
fw::Result<std::filesystem::path> check_and_start_installer(const UpdateDownload& download,
                                                            std::string_view key_file);

}  // namespace shell
