// What the page bridge's web process extension and the UI process send each other. No GTK or
// WebKit here: both sides include it.
//
// Extension -> web view, one user message a call, answered by its reply:
//   kCallMessage, kCallType: the bytes  key LF origin LF address LF kind length LF command body
//     with the document's serialized origin ("null" when opaque) and address, kind 'J' (body: the JSON
//     text of the arguments) or 'B' (body: a raw byte body), and the command's length in bytes in
//     decimal. One byte string, so that the receiver compares the key before it reads anything else
//     (GLib checks nothing inside a byte string) and copies nothing to get at the rest.
//   reply kAnswerMessage, kAnswerType: (true, JSON value) or (false, rejection text)
// Web view -> extension:
//   kEventMessage, kEventType: (JSON text {"event", "payload", "handlers"})
// Initialisation data of the extension, kInitType: (key, page API global name, define the global)
#pragma once

#include <string>
#include <string_view>

namespace fw::wire {

inline constexpr const char kCallMessage[] = "fw.invoke";
inline constexpr const char kCallType[] = "ay";
inline constexpr const char kAnswerMessage[] = "fw.answer";
inline constexpr const char kAnswerType[] = "(bs)";
inline constexpr const char kEventMessage[] = "fw.event";
inline constexpr const char kEventType[] = "(s)";
inline constexpr const char kInitType[] = "(ssb)";

// A call's bytes up to its body.
inline std::string call_head(std::string_view key, std::string_view origin, std::string_view address, bool bytes,
                             std::string_view cmd) {
  std::string head;
  head.reserve(key.size() + origin.size() + address.size() + cmd.size() + 24);
  head.append(key).append(1, '\n').append(origin).append(1, '\n').append(address).append(1, '\n');
  head.append(1, bytes ? 'B' : 'J').append(std::to_string(cmd.size())).append(1, '\n').append(cmd);
  return head;
}

}  // namespace fw::wire
