#include "commands/update_steps.h"

#include "base/os_error.h"
#include "commands/base64.h"
#include "commands/update_dir.h"
#include "commands/update_install.h"
#include "commands/update_name.h"
#include "commands/update_progress.h"

#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace shell {
namespace {

constexpr const char kPoisoned[] = "state poisoned";

// Runs `body` with the slot locked. A slot broken by an earlier failure while locked is refused; a
// body that fails abnormally (throws) breaks it for good.
template <class T, class Body>
fw::Result<T> with_slot(UpdateSlot& slot, Body&& body) {
  std::lock_guard guard(slot.lock);
  if (slot.poisoned) return fw::err(kPoisoned);
  try {
    return body(slot.download);
  } catch (...) {
    slot.poisoned = true;
    return fw::err(kPoisoned);
  }
}

fw::Result<void> write_all(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fw::err(base::os_error_text(errno));
    done += static_cast<size_t>(n);
  }
  return {};
}

}  // namespace

fw::Result<std::filesystem::path> begin_update(UpdateSlot& slot, std::string_view filename,
                                               std::optional<uint64_t> total) {
  const std::string name = TRY(sanitize_installer_name(filename));
  if (!installer_kind(name)) return fw::err("unsupported installer kind");

  const auto dir = update_download_dir();
  const UniqueFd dir_fd = TRY(open_private_dir(dir, true));
  // The directory holds the new download only: an earlier download and the copies of started
  // installers go.
  remove_update_entries_except(dir_fd.get(), dir, {name});
  UniqueFd file(::openat(dir_fd.get(), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!file.valid()) return fw::err(base::os_error_text(errno));
  if (!file.close()) return fw::err(base::os_error_text(errno));

  auto path = dir / name;
  return with_slot<std::filesystem::path>(slot, [&](std::optional<UpdateDownload>& download) {
    download = UpdateDownload{path, total.value_or(0), 0};
    return path;
  });
}

fw::Result<ChunkProgress> append_update_chunk(UpdateSlot& slot, std::string_view data) {
  std::vector<uint8_t> bytes;
  if (!decode_lenient_base64(data, bytes)) return fw::err("bad base64");

  return with_slot<ChunkProgress>(slot, [&](std::optional<UpdateDownload>& download) -> fw::Result<ChunkProgress> {
    if (!download) return fw::err("no download in progress");
    UniqueFd file(::open(download->path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (!file.valid()) return fw::err(base::os_error_text(errno));
    TRY(write_all(file.get(), bytes));
    if (!file.close()) return fw::err(base::os_error_text(errno));
    download->written += bytes.size();
    return ChunkProgress{download->written, download->total, progress_percent(download->written, download->total)};
  });
}

fw::Result<StartedInstaller> install_update(UpdateSlot& slot, std::string_view key_file) {
  const UpdateDownload snapshot =
      TRY(with_slot<UpdateDownload>(slot, [](std::optional<UpdateDownload>& download) -> fw::Result<UpdateDownload> {
        if (!download) return fw::err("no download in progress");
        return *download;
      }));
  std::filesystem::path started = TRY(check_and_start_installer(snapshot, key_file));
  return StartedInstaller{snapshot.path, std::move(started)};
}

}  // namespace shell
