#pragma once

#include <string>

#include "framework/result.h"

namespace hm::fw {

// Hands addresses to the system's handler. Any thread.
class OpenerBackend {
 public:
  virtual ~OpenerBackend() = default;
  virtual Result<void> open_url(const std::string& url) = 0;
};

}  // namespace hm::fw
