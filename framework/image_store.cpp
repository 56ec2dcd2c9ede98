/*
 * Makes images with an alpha channel from raw RGBA, encoded bytes or a file, and keeps the memory
 * of all held images within one budget. A file is read whole and then takes the path of encoded
 * bytes, where a loader signal checks the size before pixels are allocated. Each path ends in
 * counted(), which adds the image to the shared counter, and the image's destructor subtracts it
 * again. The counter has no lock, so images must be made and released on the main thread.
 */
#include "framework/image_store.h"

#include "base/unique_fd.h"
#include "framework/image_data.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace fw {

namespace {

uint64_t g_held_image_bytes = 0;  // main thread only, as every image

Result<void> check_budget(uint64_t bytes) {
  // Written as a subtraction so that no sum can overflow; the first test keeps the subtraction
  // from wrapping below zero. Filling the budget exactly is allowed.
  if (bytes <= kMaxHeldImageBytes && g_held_image_bytes <= kMaxHeldImageBytes - bytes) return {};
  return err("the images held at once take at most " + std::to_string(kMaxHeldImageBytes) +
             " bytes; this one needs " + std::to_string(bytes) + " more than the " +
             std::to_string(g_held_image_bytes) + " held (close some first)");
}

// Does not guard its product, so the dimensions must have passed check_image_size, which caps the
// pixel part at 256 MiB.
uint64_t bytes_of(uint64_t width, uint64_t height) { return width * height * 4 + kImageOverheadBytes; }

// Counts a new image against the budget, or refuses it (and it is freed at once).
Result<std::shared_ptr<Image>> counted(std::shared_ptr<Image> image) {
  GdkPixbuf* p = image->pixbuf.get();
  uint64_t bytes = bytes_of(static_cast<uint64_t>(gdk_pixbuf_get_width(p)), static_cast<uint64_t>(gdk_pixbuf_get_height(p)));
  auto room = check_budget(bytes);
  if (!room) return err(room.error());
  // The counter and counted_bytes change together, so ~Image subtracts what was added here. A
  // refused image must still have counted_bytes at 0 when it is freed.
  g_held_image_bytes += bytes;
  image->counted_bytes = bytes;
  return image;
}

// Carries a refusal out of the signal handler, which has no return value, to image_from_encoded.
// Empty means that the size was accepted.
struct SizeCheck {
  std::string refusal;
};

// Called before the loader allocates the pixels: an oversized image, or one the budget has no room
// for, is shrunk to one pixel and refused.
void on_size_prepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* check = static_cast<SizeCheck*>(data);
  // A negative size becomes 0, which check_image_size refuses; cast directly, it would turn into a
  // huge number.
  const uint64_t w = width > 0 ? static_cast<uint64_t>(width) : 0, h = height > 0 ? static_cast<uint64_t>(height) : 0;
  auto ok = check_image_size(w, h);
  if (ok) ok = check_budget(bytes_of(w, h));
  if (!ok) {
    check->refusal = ok.error();
    gdk_pixbuf_loader_set_size(loader, 1, 1);
  }
}

// Ensures that a held image has four channels. A pixbuf with alpha is shared by taking a reference
// of our own, since the loader owns `decoded`; otherwise gdk_pixbuf_add_alpha makes an opaque copy
// that is already ours.
Result<std::shared_ptr<Image>> with_alpha(GdkPixbuf* decoded) {
  if (gdk_pixbuf_get_colorspace(decoded) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(decoded) != 8)
    return err("the image's pixel format is not supported");
  auto image = std::make_shared<Image>();
  image->pixbuf = gdk_pixbuf_get_has_alpha(decoded)
                      ? base::GRefPtr<GdkPixbuf>::retain(decoded)
                      : base::GRefPtr<GdkPixbuf>::adopt(gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0));
  if (!image->pixbuf) return err("out of memory for the image");
  return counted(std::move(image));
}

}  // namespace

Image::~Image() { g_held_image_bytes -= counted_bytes; }

uint64_t held_image_bytes() { return g_held_image_bytes; }

Result<std::shared_ptr<Image>> image_from_rgba(std::string_view rgba, uint64_t width, uint64_t height) {
  // Must come before the multiplication and the casts to int below, which rely on bounded sides. A
  // 2 x 3 image then needs exactly 24 bytes.
  TRY(check_image_size(width, height));
  uint64_t expected = width * height * 4;
  if (rgba.size() != expected)
    return err("the RGBA data of a " + std::to_string(width) + " x " + std::to_string(height) + " image is " +
               std::to_string(expected) + " bytes, not " + std::to_string(rgba.size()));
  // Asked before the allocation, so a refused image costs no pixels; counted() asks again and does
  // the adding.
  auto room = check_budget(bytes_of(width, height));
  if (!room) return err(room.error());
  auto image = std::make_shared<Image>();
  image->pixbuf = base::GRefPtr<GdkPixbuf>::adopt(
      gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(width), static_cast<int>(height)));
  if (!image->pixbuf) return err("out of memory for the image");
  guchar* pixels = gdk_pixbuf_get_pixels(image->pixbuf.get());
  int stride = gdk_pixbuf_get_rowstride(image->pixbuf.get());
  // Copied row by row because the pixbuf's rows may be padded, while the input's are not.
  for (uint64_t y = 0; y < height; ++y)
    std::memcpy(pixels + y * static_cast<uint64_t>(stride), rgba.data() + y * width * 4, width * 4);
  return counted(std::move(image));
}

Result<std::shared_ptr<Image>> image_from_encoded(std::string_view bytes) {
  if (bytes.empty()) return err("the image bytes are empty");
  if (bytes.size() > kMaxEncodedImageBytes)
    return err("the image bytes are too many (at most " + std::to_string(kMaxEncodedImageBytes) + ")");
  auto loader = base::GRefPtr<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new());
  SizeCheck check;
  // The handler gets a pointer to a local variable, so it is disconnected before this function
  // returns.
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(&on_size_prepared), &check);
  base::GErrorPtr error;
  bool written = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.data()), bytes.size(),
                                         error.out());
  base::GErrorPtr close_error;
  // Closing can still decode buffered bytes and raise size-prepared, so the handler stays
  // connected until afterwards. After a failed write the close gets no error slot, as the write's
  // error is the one reported.
  bool closed = gdk_pixbuf_loader_close(loader.get(), written ? close_error.out() : nullptr);
  g_signal_handlers_disconnect_by_data(loader.get(), &check);
  // Tested first, because a refused image may still decode well as a single pixel, or fail with an
  // error that hides the real reason.
  if (!check.refusal.empty()) return err(check.refusal);
  if (!written) return err(std::string("the bytes are not an image this build can read: ") + base::message_of(error));
  if (!closed) return err(std::string("the bytes are not an image this build can read: ") + base::message_of(close_error));
  GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!decoded) return err("the bytes are not an image this build can read");
  return with_alpha(decoded);
}

Result<std::shared_ptr<Image>> image_from_file(const std::string& path) {
  auto fail = [&](const std::string& why) { return err("cannot read an image from " + path + ": " + why); };
  if (path.empty()) return err("cannot read an image from an empty path");
  // The system would read the path only up to it: another file.
  if (path.find('\0') != std::string::npos) return fail("the path holds a NUL character");
  // Only a regular file: a FIFO or a device would block the main thread or never end.
  base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd.valid()) return fail(std::strerror(errno));
  // Asks the open descriptor and not the path, so the file checked is the file read. O_NONBLOCK
  // lets the open of a FIFO return, so that the type test can refuse it.
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return fail("not a regular file");
  if (static_cast<uint64_t>(st.st_size) > kMaxEncodedImageBytes) return fail("the file is too large");
  std::string bytes(static_cast<size_t>(st.st_size), '\0');
  size_t done = 0;
  // A read may return fewer bytes than asked, and a signal may interrupt it; both go round again.
  // The end of the file comes early if it shrank after fstat, and bytes added since then are not
  // read.
  while (done < bytes.size()) {
    ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(std::strerror(errno));
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  // Cuts off the zero bytes that a shrunken file left unfilled, so the decoder sees only what was
  // read.
  bytes.resize(done);
  auto image = image_from_encoded(bytes);
  if (!image) return fail(image.error());
  return image;
}

// Packing removes the pixbuf's row padding, so the result has width x height x 4 bytes, the layout
// image_from_rgba accepts.
std::vector<uint8_t> rgba_of(const Image& image) {
  GdkPixbuf* p = image.pixbuf.get();
  return pack_rgba(gdk_pixbuf_read_pixels(p), gdk_pixbuf_get_width(p), gdk_pixbuf_get_height(p),
                   gdk_pixbuf_get_rowstride(p), gdk_pixbuf_get_n_channels(p));
}

}  // namespace fw
