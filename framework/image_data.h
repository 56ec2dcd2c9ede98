// Image sizes the framework accepts and the packing of pixel rows into straight RGBA. Pure.
#pragma once

#include "framework/result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fw {

inline constexpr uint64_t kMaxImageSide = 16384;
inline constexpr uint64_t kMaxImagePixels = 64ull * 1024 * 1024;  // 256 MiB of RGBA
inline constexpr uint64_t kMaxEncodedImageBytes = 64ull * 1024 * 1024;

Result<void> check_image_size(uint64_t width, uint64_t height);

// Rows of `channels` bytes a pixel (3: RGB, 4: RGBA), `stride` bytes apart, as tightly packed RGBA;
// RGB gets an opaque alpha.
std::vector<uint8_t> pack_rgba(const uint8_t* pixels, int width, int height, int stride, int channels);

}  // namespace fw
