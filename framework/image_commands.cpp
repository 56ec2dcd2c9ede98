// The image group: images made from RGBA pixels, encoded bytes or a file, read back as RGBA.
#include "framework/args.h"
#include "framework/core_command_table.h"
#include "framework/core_state.h"
#include "framework/image_store.h"

namespace fw {

namespace {

// Common end of the three commands that make an image: it passes on a failed decode, or stores the
// image under the caller's view id and answers with its resource id. On a refusal the last
// reference goes, and ~Image gives the bytes back to the budget.
CommandResult hold(AppState& app, const WindowRef& caller, Result<std::shared_ptr<Image>> image) {
  if (!image) return err(image.error());
  if (!caller->window) return err("window not found");  // nothing would release it
  if (auto room = core_state(app).resources.room(); !room) return err(room.error());
  return ok(core_state(app).resources.add(caller->view_id, ResourceKind::Image, std::move(*image)));
}

// Looks the id up together with the caller's view id and the expected kind, so a number alone does
// not decide what is returned.
Result<std::shared_ptr<Image>> image_argument(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto rid = TRY(take_u64(call, "rid"));
  return core_state(app).resources.get<Image>(rid, caller->view_id, {ResourceKind::Image}, "an image");
}

CommandResult create(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto width = TRY(take_u64(call, "width"));
  auto height = TRY(take_u64(call, "height"));
  auto rgba = TRY(take_byte_array(call, "rgba"));
  // The three arguments are only parsed here; image_from_rgba checks that they fit each other.
  return hold(app, caller, image_from_rgba(rgba, width, height));
}

// {bytes: [..]}, or the encoded file itself as the call's raw body.
CommandResult from_bytes(AppState& app, const WindowRef& caller, const Invoke& call) {
  // A string in the payload variant is the raw body, so it is used as it stands, without a pass
  // through JSON.
  if (const auto* body = std::get_if<std::string>(&call.payload)) return hold(app, caller, image_from_encoded(*body));
  auto bytes = TRY(take_byte_array(call, "bytes"));
  return hold(app, caller, image_from_encoded(bytes));
}

CommandResult from_path(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto path = TRY(take_text(call, "path"));
  return hold(app, caller, image_from_file(path));
}

// Answers with four values a pixel, row by row without padding: a 2 x 1 image gives 8.
CommandResult rgba(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto image = TRY(image_argument(app, caller, call));
  return ok(Json(rgba_of(*image)));
}

CommandResult size(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto image = TRY(image_argument(app, caller, call));
  // Borrowed pointer, valid while `image` holds its reference.
  GdkPixbuf* p = image->pixbuf.get();
  return ok(Json{{"width", gdk_pixbuf_get_width(p)}, {"height", gdk_pixbuf_get_height(p)}});
}

}  // namespace

// The literal keys outlive the table, which stores only views of them.
void add_image_commands(CoreTable& t) {
  t.insert({{"plugin:image|create", &create},
            {"plugin:image|from_bytes", &from_bytes},
            {"plugin:image|from_path", &from_path},
            {"plugin:image|rgba", &rgba},
            {"plugin:image|size", &size}});
}

}  // namespace fw
