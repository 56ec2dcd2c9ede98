// The key under which the page API invokes a core group's command: "plugin:<group>|<command>".
#pragma once

#include <string>
#include <string_view>

namespace fw {

inline std::string core_command_key(std::string_view group, std::string_view command) {
  std::string key = "plugin:";
  key.append(group);
  key.push_back('|');
  key.append(command);
  return key;
}

inline bool is_core_command_key(std::string_view key) { return key.substr(0, 7) == "plugin:"; }

}  // namespace fw
