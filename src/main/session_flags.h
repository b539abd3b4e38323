#pragma once

#include <atomic>

namespace hm {

// The two per-run flags that gate the offer to start at sign-in. No lock: atomics only.
struct SessionFlags {
  // Set by every "set-presence"; never cleared.
  std::atomic<bool> presence_reported{false};
  // Swapped to true by the first focus gain after a task was reported; the caller that gets
  // false back is the one that makes the offer.
  std::atomic<bool> autostart_prompted{false};

  SessionFlags() = default;
  // Moving is for registration only, before any other thread can see the flags.
  SessionFlags(SessionFlags&& other) noexcept
      : presence_reported(other.presence_reported.load()),
        autostart_prompted(other.autostart_prompted.load()) {}
  SessionFlags& operator=(SessionFlags&&) = delete;
};

}  // namespace hm
