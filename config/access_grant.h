// Which windows and page origins may invoke which commands. Pure data and matchers, no GTK.
#pragma once

#include "permission_manifests.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace config {

// The calling page as the command bridge saw it (never as the call's own arguments claim).
struct CallerOrigin {
  bool local = false;          // a page served from our own embedded assets
  std::string scheme;          // lower case, e.g. "https"
  std::string host;            // as the URL parser writes it
  std::optional<uint16_t> port;  // absent: the scheme's default port
};

// A window or web view label pattern, matched against the whole label, case-sensitively.
class Glob {
 public:
  explicit Glob(std::string pattern);  // '*' is the only special character: any run, the empty one too
  bool matches(std::string_view text) const;
  const std::string& pattern() const { return pattern_; }
 private:
  std::string pattern_;
};

// A remote page origin pattern: a scheme and a host, nothing else. The host is exact, or "*." + a
// domain for every host under that domain at any depth (not the domain itself). With no port in
// the text only the scheme's default port matches.
class OriginPattern {
  struct Key {
    explicit Key() = default;
  };

 public:
  // "https://host", "https://*.domain", optionally with ":port" and a final "/".
  // Nothing (a null pointer) for any other text.
  static std::shared_ptr<const OriginPattern> compile(std::string_view text);
  bool matches(const CallerOrigin& origin) const;
  const std::string& text() const { return text_; }

  OriginPattern(Key, std::string text, std::string scheme, std::string host, bool any_subdomain,
                std::optional<uint16_t> port);

 private:
  std::string text_, scheme_, host_;  // host_ is the domain when any_subdomain_
  bool any_subdomain_ = false;
  std::optional<uint16_t> port_;  // absent: the scheme's default port only
};

struct CommandGrant {
  bool local = false;                                  // local context when true
  std::shared_ptr<const OriginPattern> origin;         // remote context otherwise
  std::vector<Glob> window_globs;
  std::vector<Glob> webview_globs;
};

struct AccessGrant {
  std::map<std::string, std::vector<CommandGrant>, std::less<>> allowed;
  std::map<std::string, std::vector<CommandGrant>, std::less<>> denied;
  bool checks_app_commands = true;

  // The grants of `allowed` that admit this call: a matching context and a window or web view
  // label that one of their globs matches. Empty when the key is denied or not allowed.
  std::vector<const CommandGrant*> matching(std::string_view key, std::string_view window_label,
                                            std::string_view webview_label,
                                            const CallerOrigin& origin) const;

  // True when the command key may run for this window, web view and page.
  bool admits(std::string_view key, std::string_view window_label, std::string_view webview_label,
              const CallerOrigin& origin) const;
};

// The key under which the framework's page interface invokes a core group's command: the framework
// owns that format and supplies it.
using CoreCommandKey = std::string (*)(std::string_view group, std::string_view command);

// Resolves the program's one grant (the core default set and the allow permission of each of
// `app_commands`, for local pages and the platform's origins, in the windows "main",
// "vesko-battle-*" and "private-*") against the manifests.
AccessGrant build_access_grant(const PermissionManifests& manifests, const std::vector<std::string>& app_commands,
                               CoreCommandKey core_command_key);

}  // namespace config
