// The progress the page is told after each chunk.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>

namespace shell {

inline constexpr const char kUpdateProgressEvent[] = "vesko://update-progress";

// -1 without an announced total; else written / total × 100, halves away from zero, at most 100.
int32_t progress_percent(uint64_t written, uint64_t total);

// {"received", "total", "percent"} in this order.
nlohmann::ordered_json progress_payload(uint64_t received, uint64_t total, int32_t percent);

}  // namespace shell
