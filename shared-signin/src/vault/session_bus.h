// A private connection to the D-Bus session bus, made only when the session has a bus.
#pragma once

#include "base/glib_ptr.h"
#include "base/result.h"

#include <gio/gio.h>

#include <chrono>
#include <optional>
#include <string>

namespace signin::vault {

// DBUS_SESSION_BUS_ADDRESS when set and not empty, else $XDG_RUNTIME_DIR/bus when that socket exists, else
// none: GLib is never left to find (or autolaunch) a bus by itself.
std::optional<std::string> session_bus_address();

// Connects and registers with the bus within the time-out. The connection's signals are delivered in the
// calling thread's default main context, which the caller iterates. The error is a display text.
base::Result<base::GRefPtr<GDBusConnection>, std::string> connect_session_bus(std::chrono::milliseconds timeout);

}  // namespace signin::vault
