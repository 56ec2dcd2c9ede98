#include "framework/web_context.h"

#include "framework/caller_origin.h"

#include <gio/gio.h>

namespace fw {

namespace {

constexpr const char kDefaultIdentifier[] = "io.vesko.desktop.satellites";

void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
  const AppState& app = *static_cast<const AppState*>(data);
  std::string path = webkit_uri_scheme_request_get_path(request) ? webkit_uri_scheme_request_get_path(request) : "";
  if (path.empty() || path == "/") path = "/index.html";
  auto body = app.context.assets.get(path);
  if (!body) {
    GErrorPtr error;
    g_set_error(error.out(), G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no asset %s", path.c_str());
    webkit_uri_scheme_request_finish_error(request, const_cast<GError*>(error.get()));
    return;
  }
  const auto size = static_cast<gint64>(body->size());
  GBytes* bytes = g_bytes_new(body->data(), body->size());
  auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_content_type(response.get(), asset_mime_type(path));
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

const char* asset_mime_type(std::string_view path) {
  struct Kind {
    std::string_view ext;
    const char* mime;
  };
  static constexpr Kind kKinds[] = {
      {".html", "text/html"},       {".htm", "text/html"},        {".js", "text/javascript"},
      {".mjs", "text/javascript"},  {".css", "text/css"},         {".json", "application/json"},
      {".svg", "image/svg+xml"},    {".png", "image/png"},        {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},      {".gif", "image/gif"},        {".webp", "image/webp"},
      {".ico", "image/x-icon"},     {".wasm", "application/wasm"}, {".txt", "text/plain"},
      {".woff2", "font/woff2"},     {".woff", "font/woff"},
  };
  for (const auto& k : kKinds)
    if (path.size() >= k.ext.size() && path.substr(path.size() - k.ext.size()) == k.ext) return k.mime;
  return "application/octet-stream";
}

std::string asset_uri(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  std::string uri(kAssetScheme);
  uri += "://localhost/";
  uri += path;
  return uri;
}

GObjectPtr<WebKitWebContext> make_web_context(AppState& app) {
  const std::string& id = app.context.config.identifier.empty() ? std::string(kDefaultIdentifier)
                                                                 : app.context.config.identifier;
  auto data_dir = GCharPtr::adopt(g_build_filename(g_get_user_data_dir(), id.c_str(), nullptr));
  auto cache_dir = GCharPtr::adopt(g_build_filename(g_get_user_cache_dir(), id.c_str(), nullptr));
  auto manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(WEBKIT_WEBSITE_DATA_MANAGER(
      g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data_dir.get(), "base-cache-directory",
                   cache_dir.get(), nullptr)));
  // Without a file the cookie jar lives in memory only.
  auto cookie_file = GCharPtr::adopt(g_build_filename(data_dir.get(), "cookies.sqlite", nullptr));
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager.get()),
                                               cookie_file.get(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  auto context = GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
  std::string scheme(kAssetScheme);
  webkit_web_context_register_uri_scheme(context.get(), scheme.c_str(), &serve_asset, &app, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context.get()),
                                                        scheme.c_str());
  return context;
}

}  // namespace fw
