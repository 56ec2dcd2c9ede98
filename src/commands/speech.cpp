#include "commands/speech.h"

#include "commands/child_process.h"
#include "commands/speech_backend.h"
#include "commands/speech_text.h"

namespace shell {
namespace {

// Cancels all speech; waited for, its status and a failure to start are of no interest.
void cancel_speech(const std::string& program) {
  (void)run_and_wait({program, {"-C"}, Streams::Inherit});
}

}  // namespace

std::optional<std::string> speech_backend() {
  auto status = run_and_wait({"which", {kSpeechProgram}, Streams::OutputsToDevNull});
  if (status && *status == 0) return std::string(kSpeechProgram);
  return std::nullopt;
}

SpeechProbeCache& speech_probe_cache() {
  static SpeechProbeCache cache;  // main thread only
  return cache;
}

fw::CommandResult tts_available() {
  try {
    auto& cache = speech_probe_cache();
    if (!cache.probed) {
      cache.found = speech_backend().has_value();
      cache.probed = true;
    }
    return fw::CommandResult(cache.found);
  } catch (const std::exception& e) {
    return fw::err(e.what());
  }
}

fw::CommandResult tts_stop() {
  try {
    if (auto program = speech_backend()) cancel_speech(*program);
    return fw::CommandResult(nullptr);
  } catch (const std::exception& e) {
    return fw::err(e.what());
  }
}

fw::CommandResult tts_speak(const std::string& text, const std::optional<std::string>& lang, float rate) {
  try {
    auto program = speech_backend();
    if (!program) return fw::err("no tts backend");
    const std::string_view kept = first_scalars(text, kSpeechMaxScalars);
    if (is_blank(kept)) return fw::CommandResult(nullptr);
    cancel_speech(*program);
    auto started = start_detached({*program, speak_arguments(kept, lang, rate), Streams::OutputsToDevNull});
    if (!started) return fw::err(started.error());
    return fw::CommandResult(nullptr);
  } catch (const std::exception& e) {
    return fw::err(e.what());
  }
}

}  // namespace shell
