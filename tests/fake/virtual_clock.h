#pragma once

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "framework/clock.h"

namespace hm::fake {

// A clock that moves only when a test advances it. Sleepers block until the virtual time reaches
// their deadline. With auto_advance on, a sleep on the thread that turned it on jumps the clock
// to its deadline at once (for code that sleeps on the test's own thread); background loops
// keep waiting for the test.
class VirtualClock final : public fw::Clock {
 public:
  VirtualClock();

  Instant now() const override;
  WallTime wall_now() const override;
  // The wall time read in UTC, so tests never depend on the machine's zone.
  fw::LocalTime local_now() const override;
  bool sleep_until(Instant deadline, std::stop_token stop) override;

  // Returns once every sleep that the new time ends has left its wait (in real time, up to a
  // few seconds), so a count of sleepers taken next never still includes one that is waking.
  void advance(Duration d);
  void set_wall_time(WallTime t);
  // Sets the wall time to this local time (seconds zero).
  void set_local_time(fw::LocalTime t);
  void set_auto_advance(bool on);
  // Blocks (in real time, up to a few seconds) until `n` threads sleep; false on timeout.
  bool wait_for_sleepers(size_t n);
  size_t sleepers() const;
  // How many sleeps have ended (reached or stopped) so far.
  size_t wakeups() const;
  // Blocks (in real time, at most `limit`) until nothing sleeps; true when nothing does.
  bool wait_until_no_sleepers(std::chrono::milliseconds limit);
  // Ends every sleep, now and later, as stopped: the platform is going away.
  void close();

 private:
  mutable std::mutex mutex_;
  std::condition_variable_any cv_;
  Instant now_;
  WallTime wall_;
  std::multiset<Instant> deadlines_;  // one per sleeper
  size_t wakeups_ = 0;
  bool auto_advance_ = false;
  bool closed_ = false;
  std::thread::id auto_advance_thread_;
};

}  // namespace hm::fake
