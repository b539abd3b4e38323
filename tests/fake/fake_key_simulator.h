#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "framework/facilities/key_simulator.h"

namespace hm::fake {

class FakeClipboard;

// The keyboard that simulators type on: one per fake platform. Records every event of every
// simulator made from it, can fail at a chosen event, tells the clipboard about Ctrl+C, and
// knows which keys are down, so a test sees a key left down after a simulator is gone.
class FakeKeySimulator final : public fw::KeySimulatorBackend {
 public:
  explicit FakeKeySimulator(FakeClipboard& clipboard) : clipboard_(clipboard) {}

  fw::Result<void> press(fw::SimKey key) override;
  fw::Result<void> release(fw::SimKey key) override;

  // A simulator as the platform hands it out: it releases what it pressed when destroyed.
  std::unique_ptr<fw::KeySimulatorBackend> open_session();

  // Keys down now (a key left down after a grab is a fault).
  const std::set<fw::SimKey>& down() const { return down_; }
  // Goes up without counting as an event that may fail (a session's release at its end).
  void force_release(fw::SimKey key);

  std::vector<std::string> log;   // "press Control", "release C", ...
  std::optional<size_t> fail_at;  // the event with this number (from 1) fails
  size_t events = 0;              // events sent so far, failed ones included
  size_t sessions = 0;            // simulators made

 private:
  FakeClipboard& clipboard_;
  std::set<fw::SimKey> down_;
};

// The name a key has in the log.
std::string key_name(fw::SimKey key);

}  // namespace hm::fake
