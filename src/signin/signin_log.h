// The shared sign-in's output lines, each written with one write call.
#pragma once

#include <string>
#include <string_view>

namespace shell {

// "[vesko-signin] " + message + line feed on standard error. Never pass a token, a ticket or an
// underlying error's text.
void log_signin(std::string_view message);

// Logs why the sign-in directory is not used, once per reason in the life of the process.
// The sign-in library's refusal reporter.
void log_signin_dir_refusal(const std::string& reason);

// text + line feed on fd, in one piece.
void write_line(int fd, std::string_view text);

}  // namespace shell
