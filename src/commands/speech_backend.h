// Finding the speech-dispatcher client, and the probe result tts_available keeps.
#pragma once

#include <optional>
#include <string>

namespace shell {

inline constexpr const char kSpeechProgram[] = "spd-say";

// "spd-say" when `which spd-say` (found on PATH) could be started and exited with 0; otherwise none.
std::optional<std::string> speech_backend();

// The process-wide result of the first probe of tts_available; only tts_available reads and fills it.
struct SpeechProbeCache {
  bool probed = false;
  bool found = false;
};
SpeechProbeCache& speech_probe_cache();

}  // namespace shell
