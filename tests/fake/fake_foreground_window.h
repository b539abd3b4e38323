#pragma once

#include <memory>

#include "framework/facilities/foreground_window.h"

namespace hm::fake {

// The window in front, as the test sets it: a title and application, or a failure.
class FakeForegroundWindow final : public fw::ForegroundWindowBackend {
 public:
  fw::Result<fw::ForegroundWindowInfo> describe() override {
    ++queries;
    return answer;
  }

  bool keyboard_focus_is_ours() override { return focus_ours; }

  // A query handle as the platform hands it out.
  std::unique_ptr<fw::ForegroundWindowBackend> open_handle();

  fw::Result<fw::ForegroundWindowInfo> answer =
      fw::Error::make(fw::errc::kNotFound, "no window is in front");
  int queries = 0;
  bool focus_ours = false;  // typed keys go to one of our own windows
};

}  // namespace hm::fake
