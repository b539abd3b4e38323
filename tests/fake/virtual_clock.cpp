/*
 * Keeps a monotonic instant and a wall time that move together, plus a multiset with one deadline
 * per blocked sleeper. All of it sits under one mutex, with one condition variable that every
 * change notifies. A sleeper registers its deadline and waits. advance moves both times and then
 * waits for every passed deadline to leave the set, so later sleeper counts are settled.
 */
#include "fake/virtual_clock.h"

#include <chrono>

namespace hm::fake {

VirtualClock::VirtualClock()
    : now_(Instant{} + std::chrono::hours(1000)),
      wall_(std::chrono::sys_days{std::chrono::year{2026} / 12 / 14} + std::chrono::hours(9)) {}

fw::Clock::Instant VirtualClock::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

fw::Clock::WallTime VirtualClock::wall_now() const {
  std::lock_guard lock(mutex_);
  return wall_;
}

fw::LocalTime VirtualClock::local_now() const {
  using namespace std::chrono;
  const auto wall = wall_now();
  const auto day = floor<days>(wall);
  const year_month_day date(day);
  // The time since the start of the day is floored to minutes, so the seconds are dropped.
  const hh_mm_ss time(floor<minutes>(wall - day));
  return fw::LocalTime{static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                       static_cast<unsigned>(date.day()),
                       static_cast<unsigned>(time.hours().count()),
                       static_cast<unsigned>(time.minutes().count())};
}

void VirtualClock::set_local_time(fw::LocalTime t) {
  using namespace std::chrono;
  const sys_days day{year{t.year} / month{t.month} / std::chrono::day{t.day}};
  set_wall_time(day + hours(t.hour) + minutes(t.minute));
}

bool VirtualClock::sleep_until(Instant deadline, std::stop_token stop) {
  std::unique_lock lock(mutex_);
  // Only the thread that turned auto_advance on jumps the clock, and the wall time moves by the
  // same amount to stay in step.
  if (auto_advance_ && std::this_thread::get_id() == auto_advance_thread_) {
    if (deadline > now_) {
      wall_ += deadline - now_;
      now_ = deadline;
    }
    cv_.notify_all();
    return !stop.stop_requested();
  }
  if (closed_) return false;
  // The deadline is inserted before waiting so advance and wait_for_sleepers can see it. The kept
  // iterator erases this exact entry even when another sleeper shares the deadline.
  const auto mine = deadlines_.insert(deadline);
  cv_.notify_all();
  cv_.wait(lock, stop, [&] { return closed_ || now_ >= deadline; });
  // A stop or a close gives false. For example, a sleep to now+5s returns true after advance(5s).
  const bool reached = !closed_ && now_ >= deadline;
  deadlines_.erase(mine);
  ++wakeups_;
  cv_.notify_all();
  return reached;
}

void VirtualClock::advance(Duration d) {
  std::unique_lock lock(mutex_);
  now_ += d;
  wall_ += d;
  cv_.notify_all();
  // The wait is capped at five real seconds, so a sleeper that never leaves its wait cannot hang
  // the test.
  cv_.wait_for(lock, std::chrono::seconds(5),
               [&] { return deadlines_.empty() || *deadlines_.begin() > now_; });
}

void VirtualClock::set_wall_time(WallTime t) {
  std::lock_guard lock(mutex_);
  wall_ = t;
}

void VirtualClock::set_auto_advance(bool on) {
  std::lock_guard lock(mutex_);
  auto_advance_ = on;
  auto_advance_thread_ = std::this_thread::get_id();
}

bool VirtualClock::wait_for_sleepers(size_t n) {
  std::unique_lock lock(mutex_);
  return cv_.wait_for(lock, std::chrono::seconds(5), [&] { return deadlines_.size() >= n; });
}

bool VirtualClock::wait_until_no_sleepers(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return cv_.wait_for(lock, limit, [&] { return deadlines_.empty(); });
}

void VirtualClock::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  cv_.notify_all();
}

size_t VirtualClock::wakeups() const {
  std::lock_guard lock(mutex_);
  return wakeups_;
}

size_t VirtualClock::sleepers() const {
  std::lock_guard lock(mutex_);
  return deadlines_.size();
}

}  // namespace hm::fake
