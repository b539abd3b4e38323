#pragma once

// What every notification backend does as the desktop's notification service sees it, as one
// typed suite: the in-memory service in the unit tests, org.freedesktop.Notifications on a
// private session bus (the e2e harness's service) for the GTK backend. An `Env` type,
// default-constructible and made per test, gives
//   fw::Result<std::unique_ptr<fw::NotificationBackend>> open();
//   std::vector<ShownNotification> shown();  // every notification the service was asked to show
//   void click_body(size_t index);           // the user clicks the index'th one shown
//   void dismiss(size_t index);              // the user closes it
//   void stop_service();                     // the service goes away ...
//   void start_service();                    // ... and comes back
//   void settle();                           // lets the backend's pending work run
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/facilities/notifications.h"

namespace hm::contract {

struct ShownNotification {
  std::string title;
  std::string body;
  bool operator==(const ShownNotification&) const = default;
};

inline void PrintTo(const ShownNotification& n, std::ostream* os) {
  *os << "{'" << n.title << "', '" << n.body << "'}";
}

template <class Env>
class NotificationContract : public ::testing::Test {
 protected:
  std::unique_ptr<fw::NotificationBackend> open() {
    auto made = env.open();
    EXPECT_TRUE(made.ok()) << made.error().text();
    return made ? std::move(made).value() : nullptr;
  }
  // Shows one whose activations are heard as "<name>:<action id>".
  fw::Result<void> show(fw::NotificationBackend& backend, const std::string& name) {
    return backend.show(name, "body of " + name, [this, name](const std::string& action) {
      std::lock_guard lock(mutex);
      heard.push_back(name + ":" + action);
    });
  }
  std::vector<std::string> heard_now() {
    env.settle();
    std::lock_guard lock(mutex);
    return heard;
  }

  Env env;
  std::mutex mutex;  // activations may come on another thread
  std::vector<std::string> heard;
};

TYPED_TEST_SUITE_P(NotificationContract);

struct TextRow {
  const char* name;
  ShownNotification texts;
};

inline const TextRow kNotificationTexts[] = {
    {"Reminder", {"30 minutes to your stop", "Write report"}},
    {"NonAscii", {"Zeit zu gehen \u00b7 \u2713", "Caf\u00e9 \u65e5\u672c \U0001F600"}},
    {"EmptyBody", {"Time to stop", ""}},
    // Passed on as it stands: whether to read markup is the service's business.
    {"MarkupLike", {"<b>Bold</b> & co", "a < b && c > d"}},
};

TYPED_TEST_P(NotificationContract, ServiceGetsTitleAndBodyAsGiven) {
  auto backend = this->open();
  ASSERT_TRUE(backend);
  std::vector<ShownNotification> expected;
  for (const TextRow& row : kNotificationTexts) {
    SCOPED_TRACE(row.name);
    auto shown = backend->show(row.texts.title, row.texts.body, nullptr);
    ASSERT_TRUE(shown.ok()) << shown.error().text();
    expected.push_back(row.texts);
  }
  EXPECT_EQ(this->env.shown(), expected);
}

// Each notification answers for itself, once: a second click on it is not heard again.
TYPED_TEST_P(NotificationContract, BodyClickIsReportedOnceAsTapToItsOwnNotification) {
  auto backend = this->open();
  ASSERT_TRUE(backend);
  for (const char* name : {"first", "second", "third"})
    ASSERT_TRUE(this->show(*backend, name).ok());
  this->env.click_body(1);
  EXPECT_EQ(this->heard_now(), std::vector<std::string>{"second:tap"});
  this->env.click_body(1);
  this->env.click_body(0);
  EXPECT_EQ(this->heard_now(), (std::vector<std::string>{"second:tap", "first:tap"}));
}

TYPED_TEST_P(NotificationContract, DismissedNotificationReportsNothing) {
  auto backend = this->open();
  ASSERT_TRUE(backend);
  ASSERT_TRUE(this->show(*backend, "dismissed").ok());
  this->env.dismiss(0);
  EXPECT_TRUE(this->heard_now().empty());
  this->env.click_body(0);  // a late click on what is already closed
  EXPECT_TRUE(this->heard_now().empty());
}

TYPED_TEST_P(NotificationContract, ShowFromAnotherThreadIsHeardToo) {
  auto backend = this->open();
  ASSERT_TRUE(backend);
  fw::Result<void> shown = fw::ok();
  std::thread worker([&] { shown = this->show(*backend, "worker"); });
  worker.join();
  ASSERT_TRUE(shown.ok()) << shown.error().text();
  this->env.click_body(0);
  EXPECT_EQ(this->heard_now(), std::vector<std::string>{"worker:tap"});
}

// Without a service a show fails, "unavailable"; what the old service showed is gone with it,
// and once a service is back, shows work again.
TYPED_TEST_P(NotificationContract, ShowFailsWhileTheServiceIsAway) {
  auto backend = this->open();
  ASSERT_TRUE(backend);
  ASSERT_TRUE(this->show(*backend, "before").ok());
  this->env.stop_service();
  this->env.settle();
  auto failed = this->show(*backend, "while away");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().code, fw::errc::kUnavailable);

  this->env.start_service();
  this->env.settle();
  this->env.click_body(0);
  EXPECT_TRUE(this->heard_now().empty());
  ASSERT_TRUE(this->show(*backend, "after").ok());
  this->env.click_body(1);
  EXPECT_EQ(this->heard_now(), std::vector<std::string>{"after:tap"});
}

REGISTER_TYPED_TEST_SUITE_P(NotificationContract, ServiceGetsTitleAndBodyAsGiven,
                            BodyClickIsReportedOnceAsTapToItsOwnNotification,
                            DismissedNotificationReportsNothing, ShowFromAnotherThreadIsHeardToo,
                            ShowFailsWhileTheServiceIsAway);

}  // namespace hm::contract
