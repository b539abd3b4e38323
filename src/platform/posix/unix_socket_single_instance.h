#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/clock.h"
#include "framework/facilities/single_instance.h"

namespace hm::posix {

// Single start over a lock file and a Unix socket in a folder that only this user may enter,
// <base>/<identifier>/. The running instance holds an exclusive lock on "instance.lock" for its
// whole life, so a crashed or killed one leaves nothing that blocks the next start; the socket
// beside it is bound anew by each running instance. A later start that cannot take the lock
// sends its working directory and arguments through the socket and closes; it never waits for
// an answer, so a hung running instance cannot hold it up. No GTK: plain POSIX calls.
class UnixSocketSingleInstance final : public fw::SingleInstanceBackend {
 public:
  // How long a later start keeps trying while the running instance has the lock but no socket
  // yet (it is starting, or stuck before listening).
  static constexpr std::chrono::seconds kPatience{3};
  // Largest message taken: far above what a command line can carry.
  static constexpr size_t kMaxMessage = 4 * 1024 * 1024;

  UnixSocketSingleInstance(std::filesystem::path base, fw::Clock& clock,
                           fw::Clock::Duration patience = kPatience);
  ~UnixSocketSingleInstance() override;

  fw::Result<bool> acquire_or_forward(const std::string& identifier,
                                      const std::vector<std::string>& args, const std::string& cwd,
                                      SecondStart on_second_start) override;

 private:
  // The listener thread: takes one message at a time until the object goes.
  void serve(const SecondStart& on_second_start);

  std::filesystem::path base_;
  fw::Clock& clock_;
  fw::Clock::Duration patience_;
  int lock_fd_ = -1;  // held while this is the running instance
  int listen_fd_ = -1;
  std::filesystem::path socket_path_;
  std::atomic<bool> stopping_{false};
  std::thread listener_;
};

}  // namespace hm::posix
