// The global-shortcut, start-at-sign-in, HTTP client, single-start, tray and notification
// contracts on the in-memory doubles that the other unit tests rely on; the same suites run on
// the GTK backend under Xvfb (single start: on the POSIX channel, in its own unit test). Each
// double is reached through the fake platform, as the program reaches it.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "contract/autostart_contract.h"
#include "contract/global_shortcut_contract.h"
#include "contract/http_client_contract.h"
#include "contract/notification_contract.h"
#include "contract/single_instance_contract.h"
#include "contract/tray_contract.h"
#include "fake/fake_platform.h"

namespace hm::contract {
namespace {

// Desktop for the global shortcut contract: a press is a pressed event followed by a released one,
// and settle runs what the fake loop has queued so callbacks arrive.
struct FakeShortcutDesktop {
  fw::Platform& platform() { return fake; }
  // Records the shortcut in the fake's held_elsewhere list, for contract cases about a shortcut
  // owned elsewhere.
  void hold_elsewhere(const fw::Shortcut& s) { fake.shortcuts.held_elsewhere.push_back(s); }
  void press(const fw::Shortcut& s) {
    fake.shortcuts.press(s, fw::ShortcutState::kPressed);
    fake.shortcuts.press(s, fw::ShortcutState::kReleased);
  }
  void settle() { fake.loop.run_pending(); }

  fake::FakePlatform fake;
};

// The constructor turns the facility on, and each open passes --autostart as the argument the
// program is to start with.
struct FakeSignIn {
  FakeSignIn() { fake.autostart_available = true; }
  fw::Result<std::unique_ptr<fw::AutostartBackend>> open_autostart() {
    return fake.create_autostart({"--autostart"});
  }

  fake::FakePlatform fake;
};

struct FakeNetwork {
  static constexpr const char* kServer = "https://feed.test";
  static constexpr const char* kSilent = "https://silent.test/latest.json";

  // The feed serves a 200 at /final, a relative redirect to it at /hop, a redirect to the
  // plain-http form of the same host at /to-plain, a self-redirect at /loop, and a URL that never
  // answers.
  FakeNetwork() {
    auto to = [](const std::string& where) {
      return fake::FakeResponse{302, {{"Location", where}}, "moved"};
    };
    fake.update_feed.answer(std::string(kServer) + "/final", {200, {}, "arrived"});
    fake.update_feed.answer(std::string(kServer) + "/hop", to("/final"));
    fake.update_feed.answer(std::string(kServer) + "/to-plain", to("http://feed.test/final"));
    fake.update_feed.answer(std::string(kServer) + "/loop", to("/loop"));
    fake.update_feed.answer("http://feed.test/final", {200, {}, "arrived"});
    fake::FakeResponse silent;
    silent.never_answers = true;
    fake.update_feed.answer(kSilent, silent);
  }
  // A failed creation gives nullptr, leaving the contract to judge it.
  std::unique_ptr<fw::HttpClientBackend> client(int max_redirects) {
    auto made = fake.create_http_client({"contract", max_redirects});
    return made ? std::move(made).value() : nullptr;
  }
  std::string server() { return kServer; }
  std::string silent_server() { return kSilent; }
  // Spins until the fake has recorded a request, so the silent request is known to be in flight
  // before the contract goes on.
  void wait_for_silent_request() {
    while (fake.update_feed.requests().empty())
      std::this_thread::yield();
  }

  fake::FakePlatform fake;
};

// The platform's table of running instances stands for the user's; each handle made is one start.
struct FakeStarts {
  // A failed creation also fails the test through EXPECT_TRUE before nullptr is returned.
  std::unique_ptr<fw::SingleInstanceBackend> start() {
    auto made = fake.create_single_instance();
    EXPECT_TRUE(made.ok());
    return made ? std::move(made).value() : nullptr;
  }
  // Both forward to the fake's instance table, putting id in the leave_killed or hold_deaf state
  // the contract asks for.
  void leave_killed(const std::string& id) { fake.instances.leave_killed(id); }
  void hold_deaf(const std::string& id) { fake.instances.hold_deaf(id); }
  fw::Clock& clock() { return fake.clock(); }

  fake::FakePlatform fake;
};

// The fake tray has no host of its own: what a host would show is what the tray holds while
// one runs.
struct FakeTrayDesktop {
  // The fake tray for config.id is remembered only when creation succeeds, so shown and click act
  // on it.
  fw::Result<std::unique_ptr<fw::TrayBackend>> create(const fw::TrayConfig& config,
                                                      fw::TrayHost& host) {
    auto made = fake.create_tray(config, host);
    if (made) tray = fake.tray(config.id);
    return made;
  }
  // Rebuilds the display from the tray's current config: nothing while the host is stopped or
  // before a tray exists, otherwise the main icon plus every extra size ordered by width, with
  // equal widths in no set order.
  std::optional<ShownTray> shown() {
    if (!host_running || tray == nullptr) return std::nullopt;
    const fw::TrayConfig& c = tray->config;
    ShownTray shown{c.id, c.title, c.tooltip, c.menu_on_left_click, {c.icon}, as_shown(c.menu)};
    shown.icons.insert(shown.icons.end(), c.icon_sizes.begin(), c.icon_sizes.end());
    std::sort(shown.icons.begin(), shown.icons.end(),
              [](const auto& a, const auto& b) { return a.width < b.width; });
    return shown;
  }
  void click(size_t index) {
    // Guards the index before choosing the item by its id; an ASSERT failure returns from this
    // helper only, not from the calling test.
    ASSERT_LT(index, tray->config.menu.items.size());
    tray->choose(tray->config.menu.items[index].id);
  }
  void stop_host() { host_running = false; }
  void start_host() { host_running = true; }
  void settle() { fake.loop.run_pending(); }

  fake::FakePlatform fake;
  fake::FakeTray* tray = nullptr;
  bool host_running = true;
};

struct FakeNotificationDesktop {
  fw::Result<std::unique_ptr<fw::NotificationBackend>> open() {
    return fake.create_notifications();
  }
  // Copies the title and body of each shown notification, in the fake's order, into the contract's
  // view.
  std::vector<ShownNotification> shown() {
    std::vector<ShownNotification> shown;
    for (const auto& n : fake.notifications.shown())
      shown.push_back({n.title, n.body});
    return shown;
  }
  // Activates the notification at index with the action tap.
  void click_body(size_t index) { fake.notifications.activate(index, "tap"); }
  void dismiss(size_t index) { fake.notifications.dismiss(index); }
  // Stopping makes the fake fail with an unavailable error, and starting clears it with nullopt.
  void stop_service() { fake.notifications.fail_with(fw::unavailable("notifications")); }
  void start_service() { fake.notifications.fail_with(std::nullopt); }
  void settle() { fake.loop.run_pending(); }

  fake::FakePlatform fake;
};

// Each typed contract suite takes its fake desktop type as the type parameter, constructing it and
// driving it through the members above.
INSTANTIATE_TYPED_TEST_SUITE_P(Fake, TrayContract, FakeTrayDesktop);
INSTANTIATE_TYPED_TEST_SUITE_P(Fake, NotificationContract, FakeNotificationDesktop);
INSTANTIATE_TYPED_TEST_SUITE_P(Fake, GlobalShortcutContract, FakeShortcutDesktop);
INSTANTIATE_TYPED_TEST_SUITE_P(Fake, AutostartContract, FakeSignIn);
INSTANTIATE_TYPED_TEST_SUITE_P(Fake, HttpClientContract, FakeNetwork);
INSTANTIATE_TYPED_TEST_SUITE_P(Fake, SingleInstanceContract, FakeStarts);

}  // namespace
}  // namespace hm::contract
