#pragma once

#include <functional>
#include <memory>
#include <string>

#include "framework/platform.h"

namespace hm::posix {

// A POSIX thread with a chosen stack size (std::thread cannot set one).
fw::Result<std::unique_ptr<fw::JoinableThread>> start_native_thread(std::string name,
                                                                    size_t stack_bytes,
                                                                    std::function<void()> body);

}  // namespace hm::posix
