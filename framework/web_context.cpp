/*
 * Builds the WebKit context and answers its asset requests from memory. make_web_context() creates
 * the data manager first, then the context on top of it, then registers serve_asset() and sets up
 * the web process extension. It reads the identity, the invoke key and the extension directory
 * from the app state, so these must be filled in before the call. find_web_extension_dir() is the
 * search for such a directory.
 */
#include "framework/web_context.h"

#include "framework/bridge_wire.h"
#include "framework/caller_origin.h"
#include "framework/main_thread.h"

#include <gio/gio.h>

#include <filesystem>

namespace fw {

namespace {

void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
  const AppState& app = *static_cast<const AppState*>(data);
  const char* request_path = webkit_uri_scheme_request_get_path(request);
  std::string path = asset_key(request_path ? request_path : "");
  auto body = app.assets(path);
  if (!body) {
    // A missing asset ends the load with a GIO "not found" error, not with an HTTP 404 response.
    base::GErrorPtr error;
    g_set_error(error.out(), G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no asset %s", path.c_str());
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  const auto size = static_cast<gint64>(body->size());
  // g_bytes_new copies the body, because WebKit may read the stream after this function has
  // returned and the local body is gone.
  auto bytes = base::GRefPtr<GBytes>::adopt(g_bytes_new(body->data(), body->size()));
  auto stream = base::GRefPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto response = base::GRefPtr<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), size));
  // The type follows the key that was looked up, not the path as requested.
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
  // Each extension includes its dot and is compared with the end of the path, so "app.mjs" matches
  // ".mjs" and not ".js". The comparison is case-sensitive: "logo.PNG" falls through to the
  // default below.
  for (const auto& k : kKinds)
    if (path.size() >= k.ext.size() && path.substr(path.size() - k.ext.size()) == k.ext) return k.mime;
  return "application/octet-stream";
}

Result<std::string> find_web_extension_dir() {
  namespace fs = std::filesystem;
  std::error_code ec;
  // With the error code overload a failed read does not throw; the directory beside the program is
  // then left out and only the installed one is tried.
  fs::path program = fs::read_symlink("/proc/self/exe", ec);
  std::vector<fs::path> candidates;
  if (!ec) candidates.push_back(program.parent_path() / FW_WEB_EXTENSION_SUBDIR);
  candidates.emplace_back(FW_WEB_EXTENSION_INSTALL_DIR);
  // The first directory that holds the file wins, so the order of the candidates matters. A
  // directory that cannot be examined counts as not holding it.
  for (const auto& dir : candidates)
    if (fs::is_regular_file(dir / FW_WEB_EXTENSION_FILE, ec)) return dir.string();
  std::string looked;
  for (const auto& dir : candidates) looked += (looked.empty() ? "" : ", ") + dir.string();
  return err("the web process extension " FW_WEB_EXTENSION_FILE " is in none of " + looked);
}

std::string asset_uri(const AssetScheme& scheme, std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  // Leading slashes are gone by now, so "/index.html" and "index.html" give the same address.
  std::string uri = scheme.name + "://" + scheme.host + "/";
  uri += path;
  return uri;
}

base::GRefPtr<WebKitWebContext> make_web_context(AppState& app) {
  FW_ASSERT_MAIN_THREAD();
  const std::string& id = app.identity.identifier;
  auto data_dir = base::GCharPtr::adopt(g_build_filename(g_get_user_data_dir(), id.c_str(), nullptr));
  auto cache_dir = base::GCharPtr::adopt(g_build_filename(g_get_user_cache_dir(), id.c_str(), nullptr));
  // Both directories are given at construction, as WebKit takes them only then.
  auto manager = base::GRefPtr<WebKitWebsiteDataManager>::adopt(WEBKIT_WEBSITE_DATA_MANAGER(
      g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data_dir.get(), "base-cache-directory",
                   cache_dir.get(), nullptr)));
  // Without a file the cookie jar lives in memory only.
  auto cookie_file = base::GCharPtr::adopt(g_build_filename(data_dir.get(), "cookies.sqlite", nullptr));
  // The cookie manager belongs to the data manager, so it is borrowed here and not adopted.
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager.get()),
                                               cookie_file.get(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  auto context = base::GRefPtr<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
  const std::string& scheme = app.identity.asset_scheme.name;
  // The context keeps a bare pointer to app and serve_asset reads through it at each request, so
  // app must not move or go away first.
  webkit_web_context_register_uri_scheme(context.get(), scheme.c_str(), &serve_asset, &app, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context.get()),
                                                        scheme.c_str());
  // Every web process of this context loads the page bridge, with the key it adds to each call.
  webkit_web_context_set_web_extensions_directory(context.get(), app.web_extension_dir.c_str());
  // The values must match kInitType in order and type: key, global name, then the flag. The
  // extension unpacks them in that order when it loads, so a change here needs the same change
  // there. Both extension settings have to be in place before the first page starts a web process.
  webkit_web_context_set_web_extensions_initialization_user_data(
      context.get(), g_variant_new(wire::kInitType, app.invoke_key.c_str(), app.identity.page_api_global.c_str(),
                                   static_cast<gboolean>(app.identity.global_page_api)));
  return context;
}

}  // namespace fw
