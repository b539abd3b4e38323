#pragma once

#include <chrono>
#include <stop_token>

namespace hm::fw {

// A date and a time of day on the user's wall clock, in the user's time zone.
struct LocalTime {
  int year = 1970;
  unsigned month = 1;  // 1 to 12
  unsigned day = 1;    // 1 to 31
  unsigned hour = 0;   // 0 to 23
  unsigned minute = 0;
  bool operator==(const LocalTime&) const = default;
};

// The one source of time. Everything timed takes a Clock, so tests can run it virtually.
// Thread-safe: every member may be called from any thread.
class Clock {
 public:
  using Instant = std::chrono::steady_clock::time_point;
  using Duration = std::chrono::steady_clock::duration;
  using WallTime = std::chrono::system_clock::time_point;

  virtual ~Clock() = default;

  // Monotonic time.
  virtual Instant now() const = 0;
  // Wall-clock time (for times of day).
  virtual WallTime wall_now() const = 0;
  // The wall-clock time now, in the user's time zone.
  virtual LocalTime local_now() const = 0;
  // Blocks the calling thread until now() >= deadline. Returns false, early, when `stop` is
  // requested.
  virtual bool sleep_until(Instant deadline, std::stop_token stop) = 0;

  bool sleep_for(Duration d, std::stop_token stop = {}) {
    return sleep_until(now() + d, std::move(stop));
  }
};

class SystemClock final : public Clock {
 public:
  Instant now() const override { return std::chrono::steady_clock::now(); }
  WallTime wall_now() const override { return std::chrono::system_clock::now(); }
  LocalTime local_now() const override;  // the process's time zone (TZ, else the system's)
  bool sleep_until(Instant deadline, std::stop_token stop) override;
};

}  // namespace hm::fw
