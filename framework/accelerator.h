// Menu accelerators as pages write them ("CmdOrCtrl+Shift+S", "Alt+F4"), read into GDK key names
// and modifiers. Pure.
#pragma once

#include "framework/result.h"

#include <string>
#include <string_view>

namespace fw {

struct Accelerator {
  bool ctrl = false, shift = false, alt = false, super = false;
  std::string key_name;  // a GDK key name: "s", "F4", "Return", "comma"
  std::string text;      // canonical: "Ctrl+Shift+S"
  bool operator==(const Accelerator&) const = default;
};

// Modifiers (any case): Ctrl, Control, CmdOrCtrl, CommandOrControl (Control here), Shift, Alt, Option,
// AltGr (Alt), Super, Cmd, Command, Meta (Super); then exactly one key: a letter, a digit, a
// punctuation character, F1 to F24, or a named key (Enter, Escape, Tab, Space, Backspace, Delete,
// Insert, Home, End, PageUp, PageDown, Up, Down, Left, Right, Plus).
Result<Accelerator> parse_accelerator(std::string_view text);

}  // namespace fw
