// The installer's file name: what is kept of the page's name, and which kind of installer it is.
#pragma once

#include "framework/result.h"

#include <optional>
#include <string>
#include <string_view>

namespace shell {

enum class InstallerKind { Exe, Msi, AppImage, Deb };

inline constexpr size_t kMaxInstallerNameBytes = 128;

// The part after the last '/' or '\', only ASCII letters, digits, '-', '.' and '_', without '.' at
// either end; "bad installer name" when nothing or more than 128 bytes are left.
fw::Result<std::string> sanitize_installer_name(std::string_view filename);

// The kind by the ASCII-lower-cased name's ending; none for any other name.
std::optional<InstallerKind> installer_kind(std::string_view name);

}  // namespace shell
