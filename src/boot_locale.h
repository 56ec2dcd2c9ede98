// The window title and the boot language, both from the process locale environment.
#pragma once

#include <string>
#include <string_view>

namespace shell {

inline constexpr std::string_view kEnglishWindowTitle = "Satellites & CubeSats";
// A zero-width non-joiner stands between the first word and its plural suffix.
inline constexpr std::string_view kPersianWindowTitle = "ماهواره\u200cها و ریزماهواره";

// The main window's title: Persian when the locale (or LANGUAGE, when a real locale is set) names
// Persian, English otherwise, also for the C and POSIX locales.
std::string window_title_for_locale();

// True when the language part of the locale text (before '-', '.', '@' or '_') names Persian.
bool is_persian_locale(std::string_view text);

// The first two-letter language code among LC_ALL, LC_MESSAGES and LANG (untrimmed, lower-cased),
// or the empty text.
std::string boot_language();

}  // namespace shell
