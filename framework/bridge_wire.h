// What the page bridge's web process extension and the UI process send each other. No GTK or
// WebKit here: both sides include it.
//
// Extension -> web view, one user message a call, answered by its reply:
//   kCallMessage, kCallJsonType:  (key, document origin, document address, command, JSON arguments)
//   kCallMessage, kCallBytesType: (key, document origin, document address, command, raw byte body)
//   reply kAnswerMessage, kAnswerType: (true, JSON value) or (false, rejection text)
// Web view -> extension:
//   kEventMessage, kEventType: (JSON text {"event", "payload", "handlers"})
// Initialisation data of the extension, kInitType: (key, page API global name, define the global)
#pragma once

namespace fw::wire {

inline constexpr const char kCallMessage[] = "fw.invoke";
inline constexpr const char kCallJsonType[] = "(sssss)";
inline constexpr const char kCallBytesType[] = "(ssssay)";
inline constexpr const char kAnswerMessage[] = "fw.answer";
inline constexpr const char kAnswerType[] = "(bs)";
inline constexpr const char kEventMessage[] = "fw.event";
inline constexpr const char kEventType[] = "(s)";
inline constexpr const char kInitType[] = "(ssb)";

}  // namespace fw::wire
