#pragma once

#include <optional>
#include <string>
#include <vector>

#include "framework/result.h"

namespace hm::fake {

// Records one operation of a test double in `log`; fails it instead, once, when a test has set
// `fail_next`.
inline fw::Result<void> record_call(std::vector<std::string>& log,
                                    std::optional<fw::Error>& fail_next, std::string what) {
  if (fail_next) {
    fw::Error e = *fail_next;
    fail_next.reset();
    log.push_back(what + " (failed)");
    return e;
  }
  log.push_back(std::move(what));
  return fw::ok();
}

}  // namespace hm::fake
