/*
 * Builds a key of 64 hex digits from 32 bytes, filled by getrandom and, where that stops short, by
 * GLib's generator, and checks a given key against the expected one.
 */
#include "framework/invoke_key.h"

#include <glib.h>
#include <sys/random.h>

#include <array>
#include <cstdint>

namespace fw {

std::string make_invoke_key() {
  std::array<uint8_t, 32> bytes{};
  size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n <= 0) break;
    filled += static_cast<size_t>(n);
  }
  // getrandom only fails on kernels without it; GLib's generator is seeded from /dev/urandom then.
  for (; filled < bytes.size(); ++filled) bytes[filled] = static_cast<uint8_t>(g_random_int_range(0, 256));
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  key.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    // High half first: the byte 0x2f gives "2f".
    key.push_back(kHex[b >> 4]);
    key.push_back(kHex[b & 15]);
  }
  return key;
}

bool invoke_key_matches(std::string_view expected, std::string_view given) {
  // An empty expected key matches nothing, not even an empty given one. Equal lengths keep
  // given[i] in range below.
  if (expected.empty() || expected.size() != given.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < expected.size(); ++i) diff |= static_cast<unsigned char>(expected[i] ^ given[i]);
  return diff == 0;
}

}  // namespace fw
