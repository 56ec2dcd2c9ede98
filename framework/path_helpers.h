// Path text helpers the path command group serves (POSIX paths, no file system access).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fw::paths {

std::string normalize(std::string_view path);  // "." and ".." resolved, no doubled or trailing "/"
std::string join(const std::vector<std::string>& parts);
std::string dirname(std::string_view path);
std::string extname(std::string_view path);
std::string basename(std::string_view path, std::string_view strip_ext = {});
bool is_absolute(std::string_view path);
std::string resolve(const std::vector<std::string>& parts, std::string_view cwd);
// A standard directory by name ("home", "data", "app_data", ...); nothing for an unknown name.
std::optional<std::string> directory(std::string_view name, std::string_view app_identifier);

}  // namespace fw::paths
