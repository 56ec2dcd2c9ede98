/*
 * Decides between "dark" and "light" from plain values, with a non-empty theme variable overriding
 * both settings.
 */
#include "framework/theme.h"

#include <algorithm>
#include <cctype>

namespace fw {

namespace {

bool ends_with_dark(std::string_view name) {
  constexpr std::string_view kSuffix = "-dark";
  if (name.size() < kSuffix.size()) return false;
  auto tail = name.substr(name.size() - kSuffix.size());
  // Only the name is lowered, so the suffix must stay lower case: "Foo-Dark" matches.
  return std::equal(tail.begin(), tail.end(), kSuffix.begin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

}  // namespace

std::string theme_kind(std::string_view settings_theme_name, bool prefers_dark,
                       std::optional<std::string_view> gtk_theme_variable) {
  if (gtk_theme_variable && !gtk_theme_variable->empty()) {
    auto colon = gtk_theme_variable->find(':');
    // Without a colon, find gives npos and substr takes the whole text; "Foo:dark" splits into
    // "Foo" and "dark".
    std::string_view name = gtk_theme_variable->substr(0, colon);
    std::string_view variant = colon == std::string_view::npos ? "" : gtk_theme_variable->substr(colon + 1);
    return variant == "dark" || ends_with_dark(name) ? "dark" : "light";
  }
  return prefers_dark || ends_with_dark(settings_theme_name) ? "dark" : "light";
}

}  // namespace fw
