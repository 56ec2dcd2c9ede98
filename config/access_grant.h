// Which windows and page origins may invoke which commands. Pure data and matchers, no GTK.
#pragma once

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

class Glob {
 public:
  explicit Glob(std::string pattern);  // '*' is the only special character
  bool matches(std::string_view text) const;
  const std::string& pattern() const { return pattern_; }
 private:
  std::string pattern_;
};

class OriginPattern {
 public:
  // Constructor-string form with a scheme and host only: "https://host" or "https://*.domain".
  static std::shared_ptr<const OriginPattern> compile(std::string_view text);
  bool matches(const CallerOrigin& origin) const;
  const std::string& text() const { return text_; }
 private:
  std::string text_, scheme_, host_;
  bool any_subdomain_ = false;
};

struct CommandGrant {
  bool local = false;                                  // local context when true
  std::shared_ptr<const OriginPattern> origin;         // remote context otherwise
  std::vector<Glob> window_globs;
  std::vector<Glob> webview_globs;
};

struct AccessGrant {
  std::map<std::string, std::vector<CommandGrant>> allowed;
  std::map<std::string, std::vector<CommandGrant>> denied;
  bool checks_app_commands = true;

  // True when the command key may run for this window, web view and page.
  bool admits(std::string_view key, std::string_view window_label, std::string_view webview_label,
              const CallerOrigin& origin) const;
};

AccessGrant build_access_grant();

}  // namespace config
