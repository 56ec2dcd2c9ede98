#include "commands/update_name.h"

#include <array>
#include <utility>

namespace shell {
namespace {

bool is_kept(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_';
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

fw::Result<std::string> sanitize_installer_name(std::string_view filename) {
  const size_t slash = filename.find_last_of("/\\");
  if (slash != std::string_view::npos) filename.remove_prefix(slash + 1);
  std::string kept;
  for (char c : filename)
    if (is_kept(c)) kept.push_back(c);
  const size_t first = kept.find_first_not_of('.');
  if (first == std::string::npos) return fw::err("bad installer name");
  kept = kept.substr(first, kept.find_last_not_of('.') - first + 1);
  if (kept.size() > kMaxInstallerNameBytes) return fw::err("bad installer name");
  return kept;
}

std::optional<InstallerKind> installer_kind(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, InstallerKind>, 4> kEndings{{
      {".exe", InstallerKind::Exe},
      {".msi", InstallerKind::Msi},
      {".appimage", InstallerKind::AppImage},
      {".deb", InstallerKind::Deb},
  }};
  std::string lower(name);
  for (char& c : lower) c = ascii_lower(c);
  for (const auto& [ending, kind] : kEndings)
    if (lower.ends_with(ending)) return kind;
  return std::nullopt;
}

}  // namespace shell
