#include "commands/update_install.h"

#include "commands/update_dir.h"
#include "commands/update_name.h"
#include "commands/update_signature.h"
#include "base/os_error.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {
namespace {

// A mapping of a file's first bytes, unmapped at the end of the scope.
class ReadOnlyMapping {
 public:
  ReadOnlyMapping(int fd, size_t size) : size_(size) {
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (p != MAP_FAILED) data_ = static_cast<const uint8_t*>(p);
  }
  ~ReadOnlyMapping() {
    if (data_) ::munmap(const_cast<uint8_t*>(data_), size_);
  }
  ReadOnlyMapping(const ReadOnlyMapping&) = delete;
  ReadOnlyMapping& operator=(const ReadOnlyMapping&) = delete;
  bool valid() const { return data_ != nullptr; }
  std::span<const uint8_t> bytes() const { return {data_, size_}; }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_;
};

// Removes the copy and its directory unless the copy is kept.
class CopyCleanup {
 public:
  explicit CopyCleanup(std::filesystem::path dir) : dir_(std::move(dir)) {}
  ~CopyCleanup() {
    if (keep_) return;
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  CopyCleanup(const CopyCleanup&) = delete;
  CopyCleanup& operator=(const CopyCleanup&) = delete;
  void keep() { keep_ = true; }

 private:
  std::filesystem::path dir_;
  bool keep_ = false;
};

bool read_exactly_at(int fd, uint8_t* out, size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t n = ::pread(fd, out, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n, size -= static_cast<size_t>(n), offset += n;
  }
  return true;
}

// Copies the first `size` bytes of `from` into `to` (both at offset 0); the error text on failure.
fw::Result<void> copy_prefix(int from, int to, uint64_t size) {
  loff_t in = 0, out = 0;
  bool fallback = false;
  while (static_cast<uint64_t>(in) < size && !fallback) {
    const ssize_t n = ::copy_file_range(from, &in, to, &out, size - static_cast<uint64_t>(in), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
      fallback = true;
      break;
    }
    if (n < 0) return fw::err(base::os_error_text(errno));
    if (n == 0) return fw::err("installer changed during the check");
  }
  std::array<uint8_t, 1 << 16> buffer;
  while (static_cast<uint64_t>(in) < size) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), size - static_cast<uint64_t>(in)));
    if (!read_exactly_at(from, buffer.data(), want, in)) return fw::err("installer changed during the check");
    for (size_t done = 0; done < want;) {
      const ssize_t n = ::pwrite(to, buffer.data() + done, want - done, out);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return fw::err(base::os_error_text(errno));
      done += static_cast<size_t>(n), out += n;
    }
    in += static_cast<loff_t>(want);
  }
  return {};
}

}  // namespace

ChildCommand installer_command(const std::filesystem::path& installer) {
  const auto kind = installer_kind(installer.filename().native());
  if (kind == InstallerKind::Exe || kind == InstallerKind::Msi)
    return {installer.native(), {"/S", "/UPDATE", "/R"}, Streams::OutputsToDevNull};
  if (kind == InstallerKind::AppImage) return {installer.native(), {}, Streams::OutputsToDevNull};
  return {"xdg-open", {installer.native()}, Streams::OutputsToDevNull};
}

fw::Result<std::filesystem::path> verified_installer_copy(const std::filesystem::path& download,
                                                          uint64_t expected_size, std::string_view key_file) {
  auto key = load_update_key(key_file);
  if (!key) return fw::err(key.error());

  UniqueFd source(::open(download.c_str(), O_RDONLY | O_CLOEXEC));
  if (!source.valid()) return fw::err(base::os_error_text(errno));
  struct stat info {};
  if (::fstat(source.get(), &info) != 0) return fw::err(base::os_error_text(errno));
  if (!S_ISREG(info.st_mode) || static_cast<uint64_t>(info.st_size) != expected_size)
    return fw::err("installer changed during the check");

  std::array<uint8_t, kSignatureTrailerBytes> tail{};
  std::optional<SignatureTrailer> trailer;
  if (expected_size > kSignatureTrailerBytes &&
      read_exactly_at(source.get(), tail.data(), tail.size(), static_cast<off_t>(expected_size - tail.size())))
    trailer = parse_signature_trailer(tail, expected_size);
  if (!trailer) return fw::err("installer not signed");

  // A fresh directory of our own inside the (checked) download directory holds the copy.
  const auto dir = download.parent_path();
  auto dir_fd = open_private_dir(dir, false);
  if (!dir_fd) return fw::err(dir_fd.error());
  std::string pattern = (dir / (std::string(kInstallerCopyPrefix) + "XXXXXX")).native();
  if (::mkdtemp(pattern.data()) == nullptr) return fw::err(base::os_error_text(errno));
  const std::filesystem::path run_dir(pattern);
  CopyCleanup cleanup(run_dir);
  const auto copy_path = run_dir / download.filename();

  UniqueFd copy(::open(copy_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!copy.valid()) return fw::err(base::os_error_text(errno));
  auto copied = copy_prefix(source.get(), copy.get(), trailer->signed_size);
  if (!copied) return fw::err(copied.error());

  {
    ReadOnlyMapping content(copy.get(), static_cast<size_t>(trailer->signed_size));
    if (!content.valid()) return fw::err(base::os_error_text(errno));
    if (!signature_matches(*key, content.bytes(), trailer->signature)) return fw::err("installer signature invalid");
  }
  if (!copy.close()) return fw::err(base::os_error_text(errno));
  cleanup.keep();
  return copy_path;
}

fw::Result<std::filesystem::path> check_and_start_installer(const UpdateDownload& download,
                                                            std::string_view key_file) {
  struct stat info {};
  if (::stat(download.path.c_str(), &info) != 0 || info.st_size == 0 ||
      static_cast<uint64_t>(info.st_size) != download.written)
    return fw::err("incomplete download");
  if (download.total != 0 && download.total != download.written) return fw::err("size mismatch");

  auto installer = verified_installer_copy(download.path, download.written, key_file);
  if (!installer) return fw::err(installer.error());

  if (installer_kind(installer->filename().native()) == InstallerKind::AppImage) {
    struct stat copy_info {};
    if (::stat(installer->c_str(), &copy_info) == 0) (void)::chmod(installer->c_str(), 0755);
  }
  const auto copy_dir = installer->parent_path();
  auto started = start_detached(installer_command(*installer));
  if (!started) {
    std::error_code ignored;
    std::filesystem::remove_all(copy_dir, ignored);
    return fw::err("Failed to start installer: " + started.error());
  }
  // The copy just started is the only one kept beside the download.
  if (auto dir_fd = open_private_dir(copy_dir.parent_path(), false)) {
    remove_update_entries_except(dir_fd->get(), copy_dir.parent_path(),
                                 {download.path.filename().native(), copy_dir.filename().native()});
  }
  return *installer;
}

}  // namespace shell
