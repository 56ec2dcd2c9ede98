/*
 * Checks image dimensions against fixed limits and copies padded pixel rows into one gapless RGBA
 * buffer.
 */
#include "framework/image_data.h"

#include <cstring>

namespace fw {

Result<void> check_image_size(uint64_t width, uint64_t height) {
  if (width == 0 || height == 0)
    return err("an image needs a width and a height of at least 1 (got " + std::to_string(width) + " x " +
               std::to_string(height) + ")");
  // The sides are tested first, so the product is at most 16384 x 16384 and cannot overflow. The
  // limits themselves are allowed: 16384 x 4096 is exactly the pixel maximum and passes.
  if (width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels)
    return err("an image of " + std::to_string(width) + " x " + std::to_string(height) +
               " is too large (at most " + std::to_string(kMaxImageSide) + " a side and " +
               std::to_string(kMaxImagePixels) + " pixels)");
  return {};
}

std::vector<uint8_t> pack_rgba(const uint8_t* pixels, int width, int height, int stride, int channels) {
  std::vector<uint8_t> out(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  uint8_t* dst = out.data();
  for (int y = 0; y < height; ++y) {
    // Each row starts from y and the stride, which skips padding: three RGB pixels fill 9 bytes,
    // though the stride may be 12.
    const uint8_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
    if (channels == 4) {
      std::memcpy(dst, row, static_cast<size_t>(width) * 4);
      dst += static_cast<size_t>(width) * 4;
      continue;
    }
    for (int x = 0; x < width; ++x, row += channels) {
      *dst++ = row[0];
      *dst++ = row[1];
      *dst++ = row[2];
      *dst++ = 255;
    }
  }
  return out;
}

}  // namespace fw
