#pragma once

#include <memory>

#include "framework/result.h"

namespace hm::fw {

// A platform facility as a managed state: the backend, or the reason this system lacks it.
template <class Backend>
class FacilityHandle {
 public:
  explicit FacilityHandle(Result<std::unique_ptr<Backend>> made)
      : backend_(made ? std::shared_ptr<Backend>(std::move(made).value()) : nullptr),
        error_(made ? Error{} : made.error()) {}

  // The backend, or the error that says why it is missing.
  Result<Backend*> get() const {
    if (backend_) return backend_.get();
    return error_;
  }

 private:
  std::shared_ptr<Backend> backend_;
  Error error_;
};

}  // namespace hm::fw
