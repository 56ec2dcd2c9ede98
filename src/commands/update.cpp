#include "commands/update.h"

#include "build_settings.h"
#include "commands/update_dir.h"
#include "commands/update_progress.h"
#include "commands/update_steps.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace shell {
namespace {

constexpr std::chrono::milliseconds kExitDelay{900};

fw::CommandResult path_result(const fw::Result<std::filesystem::path>& path) {
  if (!path) return fw::err(path.error());
  return fw::CommandResult(display_path(path.value()));
}

}  // namespace

fw::CommandResult vesko_update_begin(UpdateSlot& slot, const std::string& filename, std::optional<uint64_t> total) {
  try {
    return path_result(begin_update(slot, filename, total));
  } catch (const std::exception& e) {
    return fw::err(e.what());
  }
}

fw::CommandResult vesko_update_chunk(fw::AppHandle& app, UpdateSlot& slot, const std::string& data) {
  try {
    auto progress = append_update_chunk(slot, data);
    if (!progress) return fw::err(progress.error());
    emit_update_progress(app, progress->written, progress->total, progress->percent);
    return fw::CommandResult(progress->written);
  } catch (const std::exception& e) {
    return fw::err(e.what());
  }
}

fw::CommandResult vesko_update_install(fw::AppHandle& app, UpdateSlot& slot) {
  try {
    auto started = install_update(slot, settings::kUpdateKeyFile);
    if (!started) return fw::err(started.error());
    try {
      std::thread(exit_after_installer_start, app).detach();
    } catch (const std::system_error&) {
      std::fprintf(stderr, "update: installer started, but the delayed exit could not be scheduled\n");
    }
    // The page is told the download's path; what runs is the checked copy of it.
    return fw::CommandResult(display_path(started->download));
  } catch (const std::exception& e) {
    return fw::err(e.what());
  }
}

void emit_update_progress(fw::AppHandle& app, uint64_t received, uint64_t total, int32_t percent) {
  (void)app.emit(kUpdateProgressEvent, progress_payload(received, total, percent));
}

void exit_after_installer_start(fw::AppHandle app) {
  std::this_thread::sleep_for(kExitDelay);
  if (app.request_exit(0)) return;
  // The event loop is gone: end the process here.
  std::fflush(nullptr);
  ::_exit(0);
}

}  // namespace shell
