// Light or dark, as GTK picks its theme: GTK_THEME ("Name" or "Name:variant") when set, else the
// settings' theme name and their dark preference. Pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fw {

std::string theme_kind(std::string_view settings_theme_name, bool prefers_dark,
                       std::optional<std::string_view> gtk_theme_variable);

}  // namespace fw
