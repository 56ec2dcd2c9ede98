// The image group: images made from RGBA pixels, encoded bytes or a file, read back as RGBA.
#include "framework/args.h"
#include "framework/core_command_table.h"
#include "framework/core_state.h"
#include "framework/image_store.h"

namespace fw {

namespace {

CommandResult hold(AppState& app, const WindowRef& caller, Result<std::shared_ptr<Image>> image) {
  if (!image) return fail(err(image.error()));
  if (!caller->window) return fail_text("window not found");  // nothing would release it
  if (auto room = core_state(app).resources.room(); !room) return fail(err(room.error()));
  return ok(core_state(app).resources.add(caller->view_id, ResourceKind::Image, std::move(*image)));
}

Result<std::shared_ptr<Image>> image_argument(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto rid = take_u64(call, "rid");
  if (!rid) return err(rid.error());
  return core_state(app).resources.get<Image>(*rid, caller->view_id, {ResourceKind::Image}, "an image");
}

CommandResult create(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto width = take_u64(call, "width");
  if (!width) return fail(err(width.error()));
  auto height = take_u64(call, "height");
  if (!height) return fail(err(height.error()));
  auto rgba = take_byte_array(call, "rgba");
  if (!rgba) return fail(err(rgba.error()));
  return hold(app, caller, image_from_rgba(*rgba, *width, *height));
}

// {bytes: [..]}, or the encoded file itself as the call's raw body.
CommandResult from_bytes(AppState& app, const WindowRef& caller, const Invoke& call) {
  if (const auto* body = std::get_if<std::string>(&call.payload)) return hold(app, caller, image_from_encoded(*body));
  auto bytes = take_byte_array(call, "bytes");
  if (!bytes) return fail(err(bytes.error()));
  return hold(app, caller, image_from_encoded(*bytes));
}

CommandResult from_path(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto path = take_text(call, "path");
  if (!path) return fail(err(path.error()));
  return hold(app, caller, image_from_file(*path));
}

CommandResult rgba(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto image = image_argument(app, caller, call);
  if (!image) return fail(err(image.error()));
  return ok(Json(rgba_of(**image)));
}

CommandResult size(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto image = image_argument(app, caller, call);
  if (!image) return fail(err(image.error()));
  GdkPixbuf* p = (*image)->pixbuf.get();
  return ok(Json{{"width", gdk_pixbuf_get_width(p)}, {"height", gdk_pixbuf_get_height(p)}});
}

}  // namespace

void add_image_commands(CoreTable& t) {
  t.insert({{"plugin:image|create", &create},
            {"plugin:image|from_bytes", &from_bytes},
            {"plugin:image|from_path", &from_path},
            {"plugin:image|rgba", &rgba},
            {"plugin:image|size", &size}});
}

}  // namespace fw
