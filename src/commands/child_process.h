// Starting outside programs (spd-say, which, xdg-open, installers) without a shell in between.
#pragma once

#include "framework/result.h"

#include <string>
#include <vector>

namespace shell {

enum class Streams {
  Inherit,            // standard input, output and error are the shell's own
  OutputsToDevNull,   // standard input inherited, output and error to /dev/null
};

struct ChildCommand {
  std::string program;  // a name without '/' is looked up on PATH
  std::vector<std::string> args;
  Streams streams = Streams::Inherit;
};

// Runs the program and waits for it; gives its exit status (-1 when a signal ended it), or the
// error's display text when it could not be started.
fw::Result<int> run_and_wait(const ChildCommand& command);

// Starts the program and does not wait for it; a background thread reaps it when it ends.
// The error's display text when it could not be started.
fw::Result<void> start_detached(const ChildCommand& command);

// Starts the program as no child of ours: an intermediate child starts it and is reaped at once, so
// the program outlives us unattached and leaves no zombie. The error's display text when it could not
// be started.
fw::Result<void> start_unparented(const ChildCommand& command);

}  // namespace shell
