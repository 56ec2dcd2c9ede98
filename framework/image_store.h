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

struct Image {
  base::GRefPtr<GdkPixbuf> pixbuf;  // 8 bits a channel, with alpha
};

Result<std::shared_ptr<Image>> image_from_rgba(std::string_view rgba, uint64_t width, uint64_t height);
Result<std::shared_ptr<Image>> image_from_encoded(std::string_view bytes);
Result<std::shared_ptr<Image>> image_from_file(const std::string& path);
std::vector<uint8_t> rgba_of(const Image& image);

}  // namespace fw
