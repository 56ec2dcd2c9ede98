// The update commands' work on the slot, without the application handle (the commands in update.cpp
// add the progress event and the delayed exit).
#pragma once

#include "commands/update.h"
#include "framework/result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

// Creates (truncates) the download file in the update download directory and puts a new download in
// the slot. Gives the file's path.
fw::Result<std::filesystem::path> begin_update(UpdateSlot& slot, std::string_view filename,
                                               std::optional<uint64_t> total);

struct ChunkProgress {
  uint64_t written;
  uint64_t total;
  int32_t percent;
};

// Decodes one base64 chunk and appends it to the download file.
fw::Result<ChunkProgress> append_update_chunk(UpdateSlot& slot, std::string_view data);

struct StartedInstaller {
  std::filesystem::path download;  // the download file
  std::filesystem::path started;   // the checked copy of it that was started
};

// Checks the finished download and starts its installer.
fw::Result<StartedInstaller> install_update(UpdateSlot& slot, std::string_view key_file);

}  // namespace shell
