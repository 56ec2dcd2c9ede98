// Owning pointers for GLib and GObject values. Taking over a reference the caller already holds
// (`adopt`) and adding one of our own (`retain`) are separate, visible calls; there is no implicit
// conversion to the raw pointer.
#pragma once

#include <glib-object.h>

#include <utility>

namespace fw {

template <class T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  static GObjectPtr adopt(T* p) { return GObjectPtr(p); }
  static GObjectPtr retain(T* p) {
    if (p) g_object_ref(p);
    return GObjectPtr(p);
  }
  GObjectPtr(const GObjectPtr& o) : p_(o.p_) {
    if (p_) g_object_ref(p_);
  }
  GObjectPtr(GObjectPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~GObjectPtr() {
    if (p_) g_object_unref(p_);
  }
  T* get() const { return p_; }
  T* release() { return std::exchange(p_, nullptr); }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  explicit GObjectPtr(T* p) : p_(p) {}
  T* p_ = nullptr;
};

// Plain GLib allocations freed with g_free.
class GCharPtr {
 public:
  GCharPtr() = default;
  static GCharPtr adopt(char* p) { return GCharPtr(p); }
  GCharPtr(const GCharPtr&) = delete;
  GCharPtr& operator=(const GCharPtr&) = delete;
  GCharPtr(GCharPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ~GCharPtr() { g_free(p_); }
  const char* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  explicit GCharPtr(char* p) : p_(p) {}
  char* p_ = nullptr;
};

class GErrorPtr {
 public:
  GErrorPtr() = default;
  GErrorPtr(const GErrorPtr&) = delete;
  GErrorPtr& operator=(const GErrorPtr&) = delete;
  ~GErrorPtr() {
    if (e_) g_error_free(e_);
  }
  GError** out() { return &e_; }
  const GError* get() const { return e_; }
  explicit operator bool() const { return e_ != nullptr; }
  const char* message() const { return e_ ? e_->message : ""; }

 private:
  GError* e_ = nullptr;
};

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
