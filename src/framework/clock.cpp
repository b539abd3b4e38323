#include "framework/clock.h"

#include <condition_variable>
#include <ctime>
#include <mutex>

namespace hm::fw {

bool SystemClock::sleep_until(Instant deadline, std::stop_token stop) {
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock lock(m);
  // Only a stop request wakes this early; the predicate never turns true otherwise.
  return !cv.wait_until(lock, stop, deadline, [] { return false; }) && !stop.stop_requested();
}

LocalTime SystemClock::local_now() const {
  const std::time_t now = std::chrono::system_clock::to_time_t(wall_now());
  // std::localtime shares one buffer per process; this is its only caller.
  static std::mutex buffer_mutex;
  std::lock_guard lock(buffer_mutex);
  const std::tm* tm = std::localtime(&now);
  if (tm == nullptr) return LocalTime{};
  return LocalTime{tm->tm_year + 1900, static_cast<unsigned>(tm->tm_mon + 1),
                   static_cast<unsigned>(tm->tm_mday), static_cast<unsigned>(tm->tm_hour),
                   static_cast<unsigned>(tm->tm_min)};
}

}  // namespace hm::fw
