// The texts that travel between the relay script and the native side.
//
// Call (relay -> native): one string, "T" or "F" (top frame or not), the frame's location.origin,
// a line feed, then the page API's JSON envelope
//   {"id": <call id>, "cmd": <name>, "key": <invoke key>, "args": <JSON value>}
// or, for a raw byte body, "bytes": <base64> in place of "args".
//
// Answer (native -> relay -> page API): a JSON text, {"id": N, "ok": <value>} or {"id": N, "err": <text>};
// an event delivery is {"event": <name>, "payload": <value>, "handlers": [ids]}.
#pragma once

#include "framework/app.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fw {

struct RelayCall {
  bool top_frame = false;
  std::string origin;
  uint64_t id = 0;
  std::string cmd;
  std::string key;
  std::variant<Json, std::string> payload;  // JSON arguments ({} when absent), or the decoded byte body
};

struct RelayParse {
  std::optional<uint64_t> id;    // present whenever the sender can be answered
  std::optional<RelayCall> call;  // absent when the message is malformed
  std::string error;             // why, when it is
};

RelayParse parse_relay_message(std::string_view text);
// The same reading through a full JSON parse of the envelope; parse_relay_message gives its result
// for every text (it reads the page API's own form more quickly).
RelayParse parse_relay_message_generic(std::string_view text);

std::string encode_answer(uint64_t id, const CommandResult& result);
std::string encode_event(std::string_view event, const Json& payload, const std::vector<uint64_t>& handlers);

// A JSON text of a value, never throwing: invalid UTF-8 is replaced.
std::string json_text(const Json& value);

}  // namespace fw
