// Owning pointers for GLib values, for every layer that uses GLib. Taking over a reference or an
// allocation the caller already holds (`adopt`) and adding a reference of our own (`retain`) are
// separate, visible calls; there is no implicit conversion to the raw pointer.
//
//   GRefPtr<T>     shared: GObject types, and the reference-counted GLib types of the table below.
//   GUniquePtr<T>  one owner: the GLib types of the table below that are freed rather than shared.
//
// A target that includes this header links GLib (vesko_base_glib does both).
#pragma once

#include <glib-object.h>

#include <utility>

namespace base {

// ---- the table: how each C type is shared and let go of -----------------------------------------

template <class T>
struct GRefTraits {  // every GObject type
  static T* ref(T* p) { return static_cast<T*>(g_object_ref(p)); }
  static void unref(T* p) { g_object_unref(p); }
};
template <>
struct GRefTraits<GVariant> {
  static GVariant* ref(GVariant* p) { return g_variant_ref(p); }
  static void unref(GVariant* p) { g_variant_unref(p); }
};
template <>
struct GRefTraits<GMainContext> {
  static GMainContext* ref(GMainContext* p) { return g_main_context_ref(p); }
  static void unref(GMainContext* p) { g_main_context_unref(p); }
};
template <>
struct GRefTraits<GMainLoop> {
  static GMainLoop* ref(GMainLoop* p) { return g_main_loop_ref(p); }
  static void unref(GMainLoop* p) { g_main_loop_unref(p); }
};
template <>
struct GRefTraits<GBytes> {
  static GBytes* ref(GBytes* p) { return g_bytes_ref(p); }
  static void unref(GBytes* p) { g_bytes_unref(p); }
};

template <class T>
struct GFree;  // only the types below
template <>
struct GFree<char> {
  void operator()(char* p) const { g_free(p); }
};
template <>
struct GFree<GError> {
  void operator()(GError* p) const { g_error_free(p); }
};
template <>
struct GFree<GSource> {  // a source is taken off its main context with its owner
  void operator()(GSource* p) const {
    g_source_destroy(p);
    g_source_unref(p);
  }
};

// ---- the pointers -------------------------------------------------------------------------------

template <class T>
class GRefPtr {
 public:
  GRefPtr() = default;
  static GRefPtr adopt(T* p) { return GRefPtr(p); }
  static GRefPtr retain(T* p) { return GRefPtr(p ? GRefTraits<T>::ref(p) : nullptr); }
  GRefPtr(const GRefPtr& o) : p_(o.p_ ? GRefTraits<T>::ref(o.p_) : nullptr) {}
  GRefPtr(GRefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  GRefPtr& operator=(GRefPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~GRefPtr() { reset(); }

  T* get() const { return p_; }
  T* release() { return std::exchange(p_, nullptr); }  // the caller takes over the reference
  void reset() {
    if (T* p = std::exchange(p_, nullptr)) GRefTraits<T>::unref(p);
  }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  explicit GRefPtr(T* p) : p_(p) {}
  T* p_ = nullptr;
};

template <class T>
class GUniquePtr {
 public:
  GUniquePtr() = default;
  static GUniquePtr adopt(T* p) { return GUniquePtr(p); }
  GUniquePtr(const GUniquePtr&) = delete;
  GUniquePtr& operator=(const GUniquePtr&) = delete;
  GUniquePtr(GUniquePtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  GUniquePtr& operator=(GUniquePtr&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  ~GUniquePtr() { reset(); }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T* release() { return std::exchange(p_, nullptr); }  // the caller takes over the value
  void reset() {
    if (T* p = std::exchange(p_, nullptr)) GFree<T>()(p);
  }
  explicit operator bool() const { return p_ != nullptr; }
  // For a C function that hands back a new value through an out parameter (a GError** ...).
  T** out() {
    reset();
    return &p_;
  }

 private:
  explicit GUniquePtr(T* p) : p_(p) {}
  T* p_ = nullptr;
};

using GCharPtr = GUniquePtr<char>;
using GErrorPtr = GUniquePtr<GError>;

// A GError's message, or "" when there is none.
inline const char* message_of(const GErrorPtr& error) { return error ? error->message : ""; }

// Takes a variant that may hold a floating reference.
inline GRefPtr<GVariant> sink_variant(GVariant* v) {
  return GRefPtr<GVariant>::adopt(v ? g_variant_ref_sink(v) : nullptr);
}

}  // namespace base
