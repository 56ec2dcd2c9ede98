// WHATWG URL parsing for absolute addresses: what the web view will load is what we check.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace url {

struct Url {
  std::string scheme;                // lower case, without ':'
  std::string username;              // percent-encoded as the standard writes it
  std::string password;
  std::optional<std::string> host;   // serialized host: lower-case domain, IPv4 dotted, [IPv6]; "" for an empty host
  std::optional<uint16_t> port;      // absent when none was given or it is the scheme's default
  std::string path;                  // serialized path ("/a/b", or the opaque path text)
  bool opaque_path = false;
  std::optional<std::string> query;     // without '?'
  std::optional<std::string> fragment;  // without '#'

  bool is_special() const;
  std::string href() const;        // the standard's serialization
  std::string origin() const;      // serialized origin ("null" for opaque origins)
};

// Parses an absolute URL (no base). Empty on failure; never reads out of bounds.
std::optional<Url> parse(std::string_view input);

}  // namespace url
