// What the application tells the framework about itself: its names, its window icon, the name of the
// page API object, the URI scheme of its embedded assets and the assets themselves. The framework
// holds no such value of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace fw {

struct Icon {
  uint32_t width = 0, height = 0;
  const uint8_t* rgba = nullptr;  // width*height*4 bytes of straight RGBA that outlive the application
};

// The URI scheme that serves the embedded assets, and the one host it serves them from.
struct AssetScheme {
  std::string name;  // e.g. "app-asset"
  std::string host;  // e.g. "localhost"
};

struct AppIdentity {
  std::string name;
  std::string version;
  std::string identifier;  // reverse domain name; also names the web context's data and cache directories
  Icon default_window_icon;  // none when empty
  std::string page_api_global;  // the page API object's name on window
  bool global_page_api = true;  // false: the page API object is not put on window
  AssetScheme asset_scheme;
};

// The bytes of the embedded asset stored under exactly this key, or nothing. Called on the main thread.
using AssetLookup = std::function<std::optional<std::string>(std::string_view key)>;

}  // namespace fw
