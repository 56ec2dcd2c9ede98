// Update download (base64 chunks from the page) and install.
#pragma once

#include "framework/app.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace shell {

struct UpdateDownload {
  std::filesystem::path path;
  uint64_t total = 0;
  uint64_t written = 0;
};

// Managed state: at most one download in progress.
struct UpdateSlot {
  std::mutex lock;
  bool poisoned = false;  // a failure while held leaves the slot unusable
  std::optional<UpdateDownload> download;
};

fw::CommandResult vesko_update_begin(UpdateSlot& slot, const std::string& filename, std::optional<uint64_t> total);
fw::CommandResult vesko_update_chunk(fw::AppHandle& app, UpdateSlot& slot, const std::string& data);
fw::CommandResult vesko_update_install(fw::AppHandle& app, UpdateSlot& slot);

// Emits "vesko://update-progress" {"received", "total", "percent"} to every listener.
void emit_update_progress(fw::AppHandle& app, uint64_t received, uint64_t total, int32_t percent);

// Body of the delayed-exit thread started after an installer: ends the program with 0 after 900 ms.
void exit_after_installer_start(fw::AppHandle app);

}  // namespace shell
