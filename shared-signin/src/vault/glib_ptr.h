// Owning pointers for the GLib types the vault client uses. Taking over a reference (adopt) and adding one
// (retain) are separate, visible calls; there is no implicit conversion to the raw pointer.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <utility>

namespace signin::vault {

template <class T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  static GObjectPtr adopt(T* object) { return GObjectPtr(object); }
  static GObjectPtr retain(T* object) { return GObjectPtr(object ? static_cast<T*>(g_object_ref(object)) : nullptr); }
  GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  GObjectPtr(const GObjectPtr&) = delete;
  GObjectPtr& operator=(const GObjectPtr&) = delete;
  ~GObjectPtr() { reset(); }

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  void reset() {
    if (object_) g_object_unref(object_);
    object_ = nullptr;
  }

 private:
  explicit GObjectPtr(T* object) : object_(object) {}
  T* object_ = nullptr;
};

struct GLibDeleter {
  void operator()(GVariant* v) const { g_variant_unref(v); }
  void operator()(GError* e) const { g_error_free(e); }
  void operator()(gchar* s) const { g_free(s); }
  void operator()(GMainContext* c) const { g_main_context_unref(c); }
  void operator()(GSource* s) const {
    g_source_destroy(s);
    g_source_unref(s);
  }
};

using VariantPtr = std::unique_ptr<GVariant, GLibDeleter>;
using ErrorPtr = std::unique_ptr<GError, GLibDeleter>;
using CharsPtr = std::unique_ptr<gchar, GLibDeleter>;
using MainContextPtr = std::unique_ptr<GMainContext, GLibDeleter>;
using SourcePtr = std::unique_ptr<GSource, GLibDeleter>;

// Takes a variant that may hold a floating reference.
inline VariantPtr sink_variant(GVariant* v) { return VariantPtr(v ? g_variant_ref_sink(v) : nullptr); }

}  // namespace signin::vault
