#pragma once

#include <functional>
#include <string>
#include <vector>

#include "framework/result.h"

namespace hm::fw {

// Keeps one running instance per user session.
class SingleInstanceBackend {
 public:
  virtual ~SingleInstanceBackend() = default;
  using SecondStart = std::function<void(std::vector<std::string> args, std::string cwd)>;
  // Becomes the running instance and returns true, calling `on_second_start` on the main thread
  // for every later start; or hands `args` and `cwd` to the running instance and returns false.
  virtual Result<bool> acquire_or_forward(const std::string& identifier,
                                          const std::vector<std::string>& args,
                                          const std::string& cwd, SecondStart on_second_start) = 0;
};

}  // namespace hm::fw
