#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "framework/result.h"

namespace hm::fw {

// Managed states, one value per type, looked up by type. A value lives until the registry goes
// (the end of the process), so a pointer to it stays valid. The registry's lock is held only to
// insert or find; a state guards its own data.
class StateRegistry {
 public:
  // Registers `value` unless a value of type T is present; then the present one is kept.
  // Returns true when `value` was added.
  template <class T>
  bool manage(T value) {
    std::lock_guard lock(mutex_);
    auto [it, added] = states_.try_emplace(std::type_index(typeid(T)));
    if (added) it->second = std::make_shared<T>(std::move(value));
    return added;
  }

  template <class T>
  T* try_get() const {
    std::lock_guard lock(mutex_);
    auto it = states_.find(std::type_index(typeid(T)));
    return it == states_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  template <class T>
  Result<T*> get() const {
    if (T* s = try_get<T>()) return s;
    return Error::make(errc::kStateMissing, std::string("state not managed for the type ") +
                                                typeid(T).name() +
                                                ": it was looked up before it was registered");
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace hm::fw
