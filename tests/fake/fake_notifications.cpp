/*
 * Implements the fake notification service. Each handle from open_handle forwards show() to the
 * one shared FakeNotifications. Under the mutex, show() appends the title and body to shown_ and
 * the callback to callbacks_ at the same index. A test reports back through activate, or drops
 * callbacks with dismiss or fail_with.
 */
#include "fake/fake_notifications.h"

#include <utility>

namespace hm::fake {
namespace {

class Handle final : public fw::NotificationBackend {
 public:
  explicit Handle(FakeNotifications& service) : service_(service) {}
  fw::Result<void> show(const std::string& title, const std::string& body,
                        std::function<void(const std::string&)> on_activated) override {
    return service_.show(title, body, std::move(on_activated));
  }

 private:
  FakeNotifications& service_;
};

}  // namespace

std::unique_ptr<fw::NotificationBackend> FakeNotifications::open_handle() {
  return std::make_unique<Handle>(*this);
}

std::vector<FakeNotifications::Shown> FakeNotifications::shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

bool FakeNotifications::activate(size_t index, const std::string& action_id) {
  std::function<void(const std::string&)> callback;
  {
    std::lock_guard lock(mutex_);
    if (index >= callbacks_.size() || !callbacks_[index]) return false;
    // Moving the callback out, rather than copying it, leaves a null slot, so a second activate of
    // the same index returns false.
    callback = std::exchange(callbacks_[index], nullptr);
  }
  // Called after the lock is released, so the callback can show another notification without
  // blocking on mutex_.
  callback(action_id);
  if (loop != nullptr && loop->is_main_thread()) loop->run_pending();
  return true;
}

void FakeNotifications::dismiss(size_t index) {
  std::function<void(const std::string&)> dropped;  // destroyed after the lock is released
  std::lock_guard lock(mutex_);
  if (index < callbacks_.size()) dropped = std::exchange(callbacks_[index], nullptr);
}

void FakeNotifications::fail_with(std::optional<fw::Error> error) {
  // Declared before the lock, so the dropped callbacks are destroyed after it is released; their
  // slots stay as null entries, so indices keep their meaning.
  std::vector<std::function<void(const std::string&)>> dropped;
  std::lock_guard lock(mutex_);
  if (error) {
    for (auto& callback : callbacks_)
      dropped.push_back(std::exchange(callback, nullptr));
  }
  error_ = std::move(error);
}

fw::Result<void> FakeNotifications::show(const std::string& title, const std::string& body,
                                         std::function<void(const std::string&)> on_activated) {
  std::lock_guard lock(mutex_);
  if (error_) return *error_;
  shown_.push_back(Shown{title, body});
  callbacks_.push_back(std::move(on_activated));
  return fw::ok();
}

}  // namespace hm::fake
