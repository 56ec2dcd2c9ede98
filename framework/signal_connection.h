// A signal connection that is let go of with its owner.
#pragma once

#include <glib-object.h>

namespace fw {

// A signal connection that disconnects itself when it goes away (unless the instance went first).
class SignalConnection {
 public:
  SignalConnection() = default;
  SignalConnection(gpointer instance, gulong id) : instance_(instance), id_(id) {
    g_object_weak_ref(G_OBJECT(instance_), &SignalConnection::instance_gone, this);
  }
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;
  ~SignalConnection() { disconnect(); }
  void disconnect() {
    if (!instance_) return;
    g_object_weak_unref(G_OBJECT(instance_), &SignalConnection::instance_gone, this);
    if (g_signal_handler_is_connected(instance_, id_)) g_signal_handler_disconnect(instance_, id_);
    instance_ = nullptr;
  }

 private:
  static void instance_gone(gpointer self, GObject*) { static_cast<SignalConnection*>(self)->instance_ = nullptr; }
  gpointer instance_ = nullptr;
  gulong id_ = 0;
};

}  // namespace fw
