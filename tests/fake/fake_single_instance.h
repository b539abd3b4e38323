#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/facilities/single_instance.h"

namespace hm::fake {

// One user's running instances by identifier, as the system keeps them across processes: each
// handle is one start. The first start of an identifier runs; a later one hands its command line
// to it (on the later start's thread) while it lives. What an ended instance leaves never blocks.
class FakeInstanceTable {
 public:
  std::unique_ptr<fw::SingleInstanceBackend> open_start();

  // Another process's running instance that hands what it gets to `deliver`.
  void hold(const std::string& identifier, fw::SingleInstanceBackend::SecondStart deliver);
  // Another process's running instance that takes no command line (stuck before it listens).
  void hold_deaf(const std::string& identifier);
  // What a killed running instance leaves behind.
  void leave_killed(const std::string& identifier);

 private:
  class Start;
  struct Row {
    const Start* owner = nullptr;  // the handle that runs; none for another process's
    fw::SingleInstanceBackend::SecondStart deliver;
    bool alive = true;  // false: left by a killed instance
    bool takes = true;  // false: runs but takes no command line
  };
  fw::Result<bool> acquire(const Start& start, const std::string& identifier,
                           const std::vector<std::string>& args, const std::string& cwd,
                           fw::SingleInstanceBackend::SecondStart on_second_start);
  void release(const Start& start);

  std::mutex mutex_;
  std::map<std::string, Row> rows_;
};

}  // namespace hm::fake
