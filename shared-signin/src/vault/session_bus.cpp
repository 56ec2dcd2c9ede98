#include "vault/session_bus.h"

#include <sys/stat.h>

#include <cstdlib>

namespace signin::vault {
namespace {

struct ConnectWait {
  GDBusConnection* connection = nullptr;
  GError* error = nullptr;
  bool done = false;
};

void on_connected(GObject*, GAsyncResult* result, gpointer data) {
  auto* wait = static_cast<ConnectWait*>(data);
  wait->connection = g_dbus_connection_new_for_address_finish(result, &wait->error);
  wait->done = true;
}

gboolean on_connect_timeout(gpointer cancellable) {
  g_cancellable_cancel(static_cast<GCancellable*>(cancellable));
  return G_SOURCE_REMOVE;
}

}  // namespace

std::optional<std::string> session_bus_address() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0')
    return std::string(address);
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return std::nullopt;
  const std::string socket_path = std::string(runtime) + "/bus";
  struct stat st {};
  if (::stat(socket_path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return std::nullopt;
  auto escaped = base::GCharPtr::adopt(g_dbus_address_escape_value(socket_path.c_str()));
  return std::string("unix:path=") + escaped.get();
}

base::Result<base::GRefPtr<GDBusConnection>, std::string> connect_session_bus(std::chrono::milliseconds timeout) {
  const auto address = session_bus_address();
  if (!address) return base::fail(std::string("no D-Bus session bus"));

  GMainContext* context = g_main_context_get_thread_default();
  if (context == nullptr) context = g_main_context_default();
  auto cancellable = base::GRefPtr<GCancellable>::adopt(g_cancellable_new());
  auto timer = base::GUniquePtr<GSource>::adopt(g_timeout_source_new(static_cast<guint>(timeout.count())));
  g_source_set_callback(timer.get(), on_connect_timeout, cancellable.get(), nullptr);
  g_source_attach(timer.get(), context);

  ConnectWait wait;
  g_dbus_connection_new_for_address(
      address->c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, cancellable.get(), on_connected, &wait);
  // The callback runs even when the connection is cancelled, so `wait` outlives every use of it.
  while (!wait.done) g_main_context_iteration(context, TRUE);
  timer.reset();

  if (wait.connection == nullptr) {
    auto error = base::GErrorPtr::adopt(wait.error);
    if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
      return base::fail(std::string("the D-Bus session bus did not answer in time"));
    return base::fail(std::string("cannot connect to the D-Bus session bus: ") +
                      (error ? error->message : "unknown error"));
  }
  auto connection = base::GRefPtr<GDBusConnection>::adopt(wait.connection);
  g_dbus_connection_set_exit_on_close(connection.get(), FALSE);
  return connection;
}

}  // namespace signin::vault
