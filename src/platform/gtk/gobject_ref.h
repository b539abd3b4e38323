#pragma once

#include <glib-object.h>

#include <utility>

namespace hm::gtk {

// One strong reference to a GObject, released when this goes. Main thread only, like the
// objects it holds.
template <class T>
class GObjectRef {
 public:
  GObjectRef() = default;
  // Takes over a reference that the caller owns (a "transfer full" return value).
  static GObjectRef adopt(T* object) { return GObjectRef(object); }
  // Takes a reference of its own, sinking a floating one.
  static GObjectRef retain(T* object) {
    return GObjectRef(object ? static_cast<T*>(g_object_ref_sink(object)) : nullptr);
  }

  ~GObjectRef() { reset(); }
  GObjectRef(GObjectRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectRef& operator=(GObjectRef&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  GObjectRef(const GObjectRef&) = delete;
  GObjectRef& operator=(const GObjectRef&) = delete;

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  void reset() {
    if (object_ != nullptr) g_object_unref(std::exchange(object_, nullptr));
  }

 private:
  explicit GObjectRef(T* object) : object_(object) {}
  T* object_ = nullptr;
};

}  // namespace hm::gtk
