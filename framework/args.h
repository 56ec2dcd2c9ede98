// Taking a command's arguments out of the page's payload, with the bridge's exact rejection texts.
#pragma once

#include "framework/app.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fw {

// Absent key and JSON null are the same for optional kinds.
Result<std::string> take_text(const Invoke& call, std::string_view key);
Result<std::optional<std::string>> take_opt_text(const Invoke& call, std::string_view key);
Result<std::optional<double>> take_opt_f64(const Invoke& call, std::string_view key);
Result<float> take_opt_f32(const Invoke& call, std::string_view key, float fallback);
Result<std::optional<uint64_t>> take_opt_u64(const Invoke& call, std::string_view key);
Result<uint64_t> take_u64(const Invoke& call, std::string_view key);
Result<std::optional<bool>> take_opt_bool(const Invoke& call, std::string_view key);
Result<bool> take_bool(const Invoke& call, std::string_view key);
// An array of numbers 0 to 255, as bytes.
Result<std::string> take_byte_array(const Invoke& call, std::string_view key);
Result<WindowHandle> take_window(const Invoke& call);

template <class T>
Result<std::shared_ptr<T>> take_state(const Invoke& call, std::string_view param) {
  if (auto s = call.app.state<T>()) return s;
  return err("state not managed for field `" + std::string(param) + "` on command `" + call.cmd +
             "`. You must call `.manage()` before using this command");
}

}  // namespace fw
