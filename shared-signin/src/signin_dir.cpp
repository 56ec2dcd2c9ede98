#include "signin_dir.h"

#include "base/utf8.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace signin {
namespace {

// FNV-1a with the low 32 bits of the 64-bit offset basis and prime, so it equals the low 32 bits of the
// 64-bit FNV-1a hash of the same bytes.
uint32_t home_hash(std::string_view bytes) {
  uint32_t h = 0x84222325u;
  for (const char c : bytes) {
    h ^= static_cast<uint8_t>(c);
    h *= 0x1B3u;
  }
  return h;
}

const char* non_empty_env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

int64_t millis_since_epoch(std::chrono::system_clock::time_point t) {
  const auto since = t.time_since_epoch();
  if (since < std::chrono::system_clock::duration::zero()) return 0;
  return std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
}

int64_t now_millis() { return millis_since_epoch(std::chrono::system_clock::now()); }

std::filesystem::path shared_signin_dir() {
  if (const char* dir = non_empty_env("VESKO_SIGNIN_DIR")) return std::filesystem::path(dir);

  std::filesystem::path base;
  if (const char* runtime = non_empty_env("XDG_RUNTIME_DIR")) {
    base = runtime;
  } else if (const char* tmp = std::getenv("TMPDIR")) {
    base = tmp;
  } else {
    base = "/tmp";
  }

  std::string_view home;
  if (const char* value = std::getenv("HOME"); value != nullptr && base::is_valid_utf8(value)) home = value;
  char name[32];
  std::snprintf(name, sizeof name, "vesko-signin-%08x", static_cast<unsigned>(home_hash(home)));
  return base / name;
}

}  // namespace signin
