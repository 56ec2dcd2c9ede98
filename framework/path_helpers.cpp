#include "framework/path_helpers.h"

#include <glib.h>

namespace fw::paths {

std::string normalize(std::string_view path) {
  if (path.empty()) return ".";
  bool absolute = path.front() == '/';
  std::vector<std::string_view> kept;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    if (part.empty() || part == ".") {
    } else if (part == "..") {
      if (!kept.empty() && kept.back() != "..")
        kept.pop_back();
      else if (!absolute)
        kept.push_back(part);
    } else {
      kept.push_back(part);
    }
    i = j + 1;
  }
  std::string out = absolute ? "/" : "";
  for (size_t k = 0; k < kept.size(); ++k) {
    if (k) out += '/';
    out += kept[k];
  }
  return out.empty() ? "." : out;
}

std::string join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& p : parts) {
    if (p.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += p;
  }
  return normalize(joined);
}

std::string dirname(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  std::string_view dir = path.substr(0, slash);
  while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
  return std::string(dir);
}

std::string basename(std::string_view path, std::string_view strip_ext) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  size_t slash = path.rfind('/');
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (!strip_ext.empty() && base.size() > strip_ext.size() && base.substr(base.size() - strip_ext.size()) == strip_ext)
    base.remove_suffix(strip_ext.size());
  return std::string(base);
}

std::string extname(std::string_view path) {
  std::string base = basename(path);
  size_t dot = base.rfind('.');
  if (dot == std::string::npos || dot == 0) return "";
  return base.substr(dot + 1);
}

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string resolve(const std::vector<std::string>& parts, std::string_view cwd) {
  std::string acc(cwd);
  for (const auto& p : parts) {
    if (p.empty()) continue;
    acc = is_absolute(p) ? p : acc + "/" + p;
  }
  return normalize(acc);
}

std::optional<std::string> directory(std::string_view name, std::string_view app_identifier) {
  auto under = [&](const char* base) { return normalize(std::string(base) + "/" + std::string(app_identifier)); };
  auto special = [](GUserDirectory d) -> std::optional<std::string> {
    const char* p = g_get_user_special_dir(d);
    if (!p) return std::nullopt;
    return std::string(p);
  };
  if (name == "home") return std::string(g_get_home_dir());
  if (name == "data" || name == "local_data") return std::string(g_get_user_data_dir());
  if (name == "config") return std::string(g_get_user_config_dir());
  if (name == "cache") return std::string(g_get_user_cache_dir());
  if (name == "temp") return std::string(g_get_tmp_dir());
  if (name == "runtime") return std::string(g_get_user_runtime_dir());
  if (name == "app_data" || name == "app_local_data") return under(g_get_user_data_dir());
  if (name == "app_config") return under(g_get_user_config_dir());
  if (name == "app_cache") return under(g_get_user_cache_dir());
  if (name == "desktop") return special(G_USER_DIRECTORY_DESKTOP);
  if (name == "document") return special(G_USER_DIRECTORY_DOCUMENTS);
  if (name == "download") return special(G_USER_DIRECTORY_DOWNLOAD);
  if (name == "audio") return special(G_USER_DIRECTORY_MUSIC);
  if (name == "picture") return special(G_USER_DIRECTORY_PICTURES);
  if (name == "video") return special(G_USER_DIRECTORY_VIDEOS);
  if (name == "public") return special(G_USER_DIRECTORY_PUBLIC_SHARE);
  if (name == "template") return special(G_USER_DIRECTORY_TEMPLATES);
  return std::nullopt;
}

}  // namespace fw::paths
