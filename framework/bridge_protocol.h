// The texts of the invoke bridge: a call's JSON arguments as they arrive from the web process
// extension, and the answers and events that go back (the messages themselves: bridge_wire.h).
#pragma once

#include "framework/app.h"

#include <glib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

// The members of one call message, read only after its key matched. The texts live as long as the message.
struct CallMessage {
  std::string_view origin;   // the calling document's serialized origin ("null" when opaque)
  std::string_view address;  // its URL
  std::string_view cmd;
  bool bytes = false;        // a raw byte body rather than JSON arguments
  std::string_view body;     // the JSON text of the arguments, or the bytes
};

// Reads a call's parameters (bridge_wire.h). A message of another shape is "malformed call"; one whose
// key is not `key` is "invalid invoke key", and nothing after its key is read.
Result<CallMessage> read_call_message(GVariant* parameters, std::string_view key);

// How deeply a call's arguments may nest arrays and objects. Nothing the bridge reads, copies or
// writes recurses deeper than this: texts beyond it are refused before they are parsed.
inline constexpr size_t kMaxArgumentNesting = 256;

// True when no array or object of the JSON text nests deeper than `limit` (strings are skipped, so
// brackets inside them do not count). Reads the text once, without recursion; says nothing about
// whether the text is valid JSON.
bool json_nesting_within(std::string_view text, size_t limit);

// A call's arguments from their JSON text: the value (an absent or null value is {}), or the page's
// rejection text.
Result<Json> parse_call_arguments(std::string_view cmd, std::string_view text);

// What a page receives: the JSON text of a success value, or the rejection text (valid UTF-8 either way).
std::string answer_text(const CommandResult& result);

// {"event": <name>, "payload": <value>, "handlers": [ids]} for the page API's event delivery.
std::string encode_event(std::string_view event, const Json& payload, const std::vector<uint64_t>& handlers);

// A JSON text of a value, never throwing: invalid UTF-8 is replaced.
std::string json_text(const Json& value);

}  // namespace fw
