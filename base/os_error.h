// The operating system's text for an error number.
#pragma once

#include <cstring>
#include <string>

namespace base {

inline std::string os_error_text(int code) { return std::strerror(code); }

}  // namespace base
