// Speech output through the speech-dispatcher command-line client.
#pragma once

#include "framework/app.h"

#include <optional>
#include <string>

namespace shell {

fw::CommandResult tts_available();
fw::CommandResult tts_speak(const std::string& text, const std::optional<std::string>& lang, float rate);
fw::CommandResult tts_stop();

}  // namespace shell
