#pragma once

#include <functional>
#include <string>
#include <vector>

#include "framework/result.h"

namespace hm::fw {

// Keeps one running instance per user and application identifier. Main thread.
class SingleInstanceBackend {
 public:
  virtual ~SingleInstanceBackend() = default;
  // Called from any thread, once for every later start; the framework carries it to the main
  // thread. The backend keeps it for as long as it lives.
  using SecondStart = std::function<void(std::vector<std::string> args, std::string cwd)>;
  // Becomes the running instance and returns true; or hands `args` and `cwd` to the running
  // instance and returns false. Returns within a few seconds even when the running instance
  // hangs. Fails with "unavailable" when this system offers no place for the channel (the
  // program then runs on its own), and with another error when a running instance exists but
  // takes nothing.
  virtual Result<bool> acquire_or_forward(const std::string& identifier,
                                          const std::vector<std::string>& args,
                                          const std::string& cwd, SecondStart on_second_start) = 0;
};

}  // namespace hm::fw
