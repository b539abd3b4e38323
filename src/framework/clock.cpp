#include "framework/clock.h"

#include <condition_variable>
#include <mutex>

namespace hm::fw {

bool SystemClock::sleep_until(Instant deadline, std::stop_token stop) {
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock lock(m);
  // Only a stop request wakes this early; the predicate never turns true otherwise.
  return !cv.wait_until(lock, stop, deadline, [] { return false; }) && !stop.stop_requested();
}

}  // namespace hm::fw
