#pragma once

#include "framework/result.h"

namespace hm::fw {

// Restarting the program. Exiting goes through App::exit. Main thread.
class ProcessControlBackend {
 public:
  virtual ~ProcessControlBackend() = default;
  // Starts a new instance of the program with the same arguments; the caller then exits.
  virtual Result<void> spawn_new_instance() = 0;
};

}  // namespace hm::fw
