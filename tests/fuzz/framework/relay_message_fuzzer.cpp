// Any text from a page's relay: reading it never crashes, and the quick reading of the page API's own
// envelope gives exactly what the full JSON reading gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "framework/bridge_protocol.h"

namespace {

bool same(const fw::RelayParse& a, const fw::RelayParse& b) {
  if (a.id != b.id || a.call.has_value() != b.call.has_value()) return false;
  if (!a.call) return true;
  const fw::RelayCall& x = *a.call;
  const fw::RelayCall& y = *b.call;
  return x.top_frame == y.top_frame && x.origin == y.origin && x.id == y.id && x.cmd == y.cmd && x.key == y.key &&
         x.payload == y.payload;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!same(fw::parse_relay_message(text), fw::parse_relay_message_generic(text))) std::abort();
  return 0;
}
