#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fake/fake_event_loop.h"
#include "framework/facilities/notifications.h"

namespace hm::fake {

// The desktop's notification service: one per fake platform, shared by every handle made from
// it. Records each notification shown; a test activates one as the user would.
class FakeNotifications {
 public:
  struct Shown {
    std::string title;
    std::string body;
  };

  // A handle onto this service, as the platform hands it out.
  std::unique_ptr<fw::NotificationBackend> open_handle();

  // The notifications shown, in order. Any thread.
  std::vector<Shown> shown() const;
  // The user activates the `index`th notification with `action_id`; false when there is none
  // or it was activated, dismissed or forgotten before: each reports at most once. Called on the
  // main thread, it then runs the loop's pending work, as the real loop would.
  bool activate(size_t index, const std::string& action_id);
  // The user closes the `index`th notification: nothing is reported, now or later.
  void dismiss(size_t index);
  // While set, show() fails with this error (the service is away); what it showed before is
  // forgotten, as the notifications of a service that went away never answer.
  void fail_with(std::optional<fw::Error> error);

  fw::Result<void> show(const std::string& title, const std::string& body,
                        std::function<void(const std::string&)> on_activated);

  FakeEventLoop* loop = nullptr;  // the platform's

 private:
  mutable std::mutex mutex_;
  std::vector<Shown> shown_;
  std::vector<std::function<void(const std::string&)>> callbacks_;
  std::optional<fw::Error> error_;
};

}  // namespace hm::fake
