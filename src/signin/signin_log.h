// The shared sign-in's output lines, each written with one write call.
#pragma once

#include <string_view>

namespace shell {

// "[vesko-signin] " + message + line feed on standard error. Never pass a token, a ticket or an
// underlying error's text.
void log_signin(std::string_view message);

// text + line feed on fd, in one piece.
void write_line(int fd, std::string_view text);

}  // namespace shell
