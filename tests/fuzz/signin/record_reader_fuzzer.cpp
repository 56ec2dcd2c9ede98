// Any stored secret: the strict reader never crashes, and what it accepts writes back to a text that reads
// as the same record.
#include "record.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto fields = signin::parse_shared_record_fields(text);
  const auto record = signin::parse_shared_record(text);
  if (record && !fields) std::abort();
  if (!fields) return 0;
  if (record.has_value() != signin::is_valid_shared_record(*fields)) std::abort();

  const auto again = signin::parse_shared_record_fields(signin::shared_record_json(*fields));
  if (!again || again->v != fields->v || again->user_id != fields->user_id ||
      again->refresh_token != fields->refresh_token || again->updated_at != fields->updated_at)
    std::abort();
  return 0;
}
