// The pure rules of the speech commands: what is spoken and the arguments spd-say gets.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

inline constexpr size_t kSpeechMaxScalars = 400;

// The first `max_scalars` Unicode scalar values of a UTF-8 text (an invalid byte counts as one).
std::string_view first_scalars(std::string_view text, size_t max_scalars);

// True when the text is empty or only Unicode white space.
bool is_blank(std::string_view text);

// spd-say's "-r" value for a page rate: 0.1 .. 2.0 around 1.0 mapped to -90 .. 100.
int speech_rate_value(float rate);

// The language part of a tag: the text before its first '-' or '_' ("fa-IR" -> "fa").
std::string_view language_part(std::string_view lang);

// The arguments after the program name for speaking `text` (already cut).
std::vector<std::string> speak_arguments(std::string_view text, const std::optional<std::string>& lang, float rate);

}  // namespace shell
