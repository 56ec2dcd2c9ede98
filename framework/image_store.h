// Images a page makes: RGBA pixels, encoded bytes (any format gdk-pixbuf reads) or an image file.
// Main thread only.
#pragma once

#include "base/glib_ptr.h"
#include "framework/result.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

// Pixel bytes all images of the process may hold at once, each image counted
// with a share for what it costs besides its pixels: a page that makes image after image gets a
// clear refusal, not a UI process that runs out of memory.
inline constexpr uint64_t kMaxHeldImageBytes = 512ull * 1024 * 1024;
inline constexpr uint64_t kImageOverheadBytes = 1024;

struct Image {
  base::GRefPtr<GdkPixbuf> pixbuf;  // 8 bits a channel, with alpha
  uint64_t counted_bytes = 0;    // its part of the held bytes, given back when it goes

  Image() = default;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  ~Image();
};

// What the images alive now count against kMaxHeldImageBytes.
uint64_t held_image_bytes();

Result<std::shared_ptr<Image>> image_from_rgba(std::string_view rgba, uint64_t width, uint64_t height);
Result<std::shared_ptr<Image>> image_from_encoded(std::string_view bytes);
Result<std::shared_ptr<Image>> image_from_file(const std::string& path);
std::vector<uint8_t> rgba_of(const Image& image);

}  // namespace fw
