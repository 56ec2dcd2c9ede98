// Shared fixture pieces: the sign-in library's test helpers, plus the files of a private sign-in directory.
#pragma once

#include "../signin/signin_test_env.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace signin_test {

inline void write_marker(const std::filesystem::path& dir, int64_t value) {
  write_file(dir / "signed-out-at", std::to_string(value) + "\n");
}

// What another process leaves while it holds the device lock.
inline void hold_foreign_lock(const std::filesystem::path& dir) { write_file(dir / "device.lock", "4242\n"); }

}  // namespace signin_test
