// Which calls the bridge lets through: the application decides, the framework asks before it reads a
// call's arguments.
#pragma once

#include "framework/caller_origin.h"

#include <string_view>

namespace fw {

struct CallRequest {
  std::string_view key;  // the command key, e.g. "plugin:window|show" or an application command's name
  bool core = false;     // a core group's command (command_key.h)
  std::string_view window_label;
  std::string_view webview_label;
  const PageOrigin& origin;  // as the bridge saw it, never as the call's arguments claim
};

class AccessPolicy {
 public:
  virtual ~AccessPolicy() = default;
  // True when the call may run. Main thread.
  virtual bool admits(const CallRequest& call) const = 0;
};

}  // namespace fw
