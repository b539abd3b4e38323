#pragma once

#include <exception>
#include <mutex>
#include <optional>
#include <utility>

namespace hm::fw {

// A value behind its own lock that remembers being poisoned: a holder that left through an
// exception may have left the value half-written, so every later holder is told. Nothing clears
// the mark. Hold the lock only to read, write or copy the value; never across a window
// operation, an event, file access or a task spawn.
template <class T>
class Guarded {
 public:
  // Exclusive access for one scope. Leaving the scope by an exception poisons the value.
  class Lock {
   public:
    explicit Lock(Guarded& owner)
        : owner_(owner), lock_(owner.mutex_), exceptions_(std::uncaught_exceptions()) {}
    ~Lock() {
      if (std::uncaught_exceptions() > exceptions_) owner_.poisoned_ = true;
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    bool poisoned() const { return owner_.poisoned_; }
    T& operator*() const { return owner_.value_; }
    T* operator->() const { return &owner_.value_; }

   private:
    Guarded& owner_;
    std::lock_guard<std::mutex> lock_;
    int exceptions_;
  };

  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}
  // Moving is for registration only, before any other thread can see the value.
  Guarded(Guarded&& other) noexcept : value_(std::move(other.value_)), poisoned_(other.poisoned_) {}
  Guarded& operator=(Guarded&&) = delete;

  Lock lock() { return Lock(*this); }

  // A copy of the value, or nothing when the lock is poisoned.
  std::optional<T> copy() {
    Lock held(*this);
    if (held.poisoned()) return std::nullopt;
    return *held;
  }

 private:
  std::mutex mutex_;
  T value_{};
  bool poisoned_ = false;
};

}  // namespace hm::fw
