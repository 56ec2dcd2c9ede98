#include "commands/update_progress.h"

#include <algorithm>
#include <cmath>

namespace shell {

int32_t progress_percent(uint64_t written, uint64_t total) {
  if (total == 0) return -1;
  const double percent = std::round(static_cast<double>(written) / static_cast<double>(total) * 100.0);
  return static_cast<int32_t>(std::min(percent, 100.0));
}

nlohmann::ordered_json progress_payload(uint64_t received, uint64_t total, int32_t percent) {
  nlohmann::ordered_json payload = nlohmann::ordered_json::object();
  payload["received"] = received;
  payload["total"] = total;
  payload["percent"] = percent;
  return payload;
}

}  // namespace shell
