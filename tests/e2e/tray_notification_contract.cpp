// The GTK backend's tray icon and notifications against the suites the in-memory doubles pass
// too, on a private session bus. Run by test_tray_notification_contract.py, which starts the
// harness's tray host and notification service and names their connections in
// HM_TRAY_FIXTURE and HM_NOTIFY_FIXTURE; the suites drive them through their control object
// (harness/fixture_control.py).
#include <gtest/gtest.h>

#include "contract/notification_contract.h"
#include "contract/tray_contract.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "framework/json.h"
#include "framework/platform.h"

namespace {

using hm::fw::Json;

// Runs the main loop for a while: our objects answer the fixture's calls there.
void pump_for(std::chrono::milliseconds span) {
  const auto end = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < end) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(5'000);
  }
}

// Asks the fixture peer whose connection `env_name` names. The main loop runs while the answer
// is awaited, since the fixture may read our objects to give it.
Json fixture_call(const char* env_name, const Json& request) {
  const char* peer = std::getenv(env_name);
  if (peer == nullptr) {
    ADD_FAILURE() << env_name << " is not set";
    return nullptr;
  }
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) {
    ADD_FAILURE() << "no session bus";
    return nullptr;
  }
  struct Answer {
    bool done = false;
    std::string reply;
    std::string error;
  } answer;
  g_dbus_connection_call(
      bus, peer, "/org/harrowmint/E2E/Control", "org.harrowmint.E2E.Control", "Call",
      g_variant_new("(s)", request.dump().c_str()), G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE,
      20'000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* a = static_cast<Answer*>(data);
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (reply != nullptr) {
          const gchar* text = nullptr;
          g_variant_get(reply, "(&s)", &text);
          a->reply = text;
          g_variant_unref(reply);
        } else {
          a->error = error->message;
          g_clear_error(&error);
        }
        a->done = true;
      },
      &answer);
  while (!answer.done)
    g_main_context_iteration(nullptr, TRUE);
  g_object_unref(bus);
  if (!answer.error.empty()) {
    ADD_FAILURE() << request.dump() << ": " << answer.error;
    return nullptr;
  }
  return Json::parse(answer.reply);
}

hm::fw::RgbaImage rgba_from_argb_hex(uint32_t width, uint32_t height, const std::string& hex) {
  hm::fw::RgbaImage image{width, height, {}};
  std::vector<uint8_t> argb;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    argb.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  for (size_t i = 0; i + 3 < argb.size(); i += 4)
    image.rgba.insert(image.rgba.end(), {argb[i + 1], argb[i + 2], argb[i + 3], argb[i]});
  return image;
}

// The tray as the harness's panel (FakeWatcher) sees it.
struct GtkTrayDesktop {
  static constexpr auto kRegistrationWait = std::chrono::seconds(10);

  hm::fw::Result<std::unique_ptr<hm::fw::TrayBackend>> create(const hm::fw::TrayConfig& config,
                                                              hm::fw::TrayHost& host) {
    auto made = platform->create_tray(config, host);
    service.clear();  // a new icon has a bus name of its own
    if (made && host_running) await_our_item();
    return made;
  }
  std::optional<hm::contract::ShownTray> shown() {
    if (service.empty()) {
      // Not registered when last looked: an icon that showed since would be new on the panel.
      for (const auto& name : fixture_call("HM_TRAY_FIXTURE", {{"do", "live"}})) {
        if (!seen.contains(name.get<std::string>())) service = name;
      }
      if (service.empty()) return std::nullopt;
    }
    const Json item = fixture_call("HM_TRAY_FIXTURE", {{"do", "shown"}, {"service", service}});
    if (item.is_null()) return std::nullopt;
    hm::contract::ShownTray shown;
    shown.id = item["id"].get<std::string>();
    shown.title = item["title"].get<std::string>();
    shown.tooltip = item["tooltip"].get<std::string>();
    shown.menu_on_left_click = item["item_is_menu"].get<bool>();
    for (const auto& icon : item["icons"]) {
      shown.icons.push_back(rgba_from_argb_hex(icon[0].get<uint32_t>(), icon[1].get<uint32_t>(),
                                               icon[2].get<std::string>()));
    }
    for (const auto& entry : item["menu"]) {
      hm::contract::ShownItem shown_item;
      if (entry["type"] == "separator") {
        shown_item.kind = hm::fw::MenuItem::Kind::kSeparator;
      } else if (entry["toggle_type"] == "checkmark") {
        shown_item.kind = hm::fw::MenuItem::Kind::kCheck;
        shown_item.checked = entry["toggle_state"] == 1;
      }
      shown_item.text = entry["label"].get<std::string>();
      shown_item.enabled = entry["enabled"].get<bool>();
      shown.menu.push_back(shown_item);
    }
    return shown;
  }
  void click(size_t index) {
    fixture_call("HM_TRAY_FIXTURE", {{"do", "click"}, {"service", service}, {"index", index}});
  }
  void stop_host() {
    fixture_call("HM_TRAY_FIXTURE", {{"do", "stop"}});
    host_running = false;
  }
  void start_host() {
    fixture_call("HM_TRAY_FIXTURE", {{"do", "start"}});
    host_running = true;
    await_our_item();
  }
  void settle() { pump_for(std::chrono::milliseconds(20)); }

  // Our item is the one that registered last: the first new bus name, or ours again.
  void await_our_item() {
    const auto give_up = std::chrono::steady_clock::now() + kRegistrationWait;
    while (std::chrono::steady_clock::now() < give_up) {
      for (const auto& name : fixture_call("HM_TRAY_FIXTURE", {{"do", "live"}})) {
        const auto bus_name = name.get<std::string>();
        if (bus_name == service || (service.empty() && seen.insert(bus_name).second)) {
          service = bus_name;
          return;
        }
      }
      pump_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "the tray icon never registered with the panel";
  }

  GtkTrayDesktop() {
    fixture_call("HM_TRAY_FIXTURE", {{"do", "start"}});  // whatever an earlier test left
    // Items of earlier tests that may not have left the panel yet are not ours.
    for (const auto& name : fixture_call("HM_TRAY_FIXTURE", {{"do", "live"}}))
      seen.insert(name.get<std::string>());
  }

  std::unique_ptr<hm::fw::Platform> platform = hm::fw::create_default_platform();
  bool host_running = true;
  std::string service;  // our item's bus name, once it registered
  std::set<std::string> seen;
};

// Notifications as the harness's service (FakeNotificationService) sees them.
struct GtkNotificationDesktop {
  GtkNotificationDesktop() { fixture_call("HM_NOTIFY_FIXTURE", {{"do", "start"}}); }

  hm::fw::Result<std::unique_ptr<hm::fw::NotificationBackend>> open() {
    return platform->create_notifications();
  }
  std::vector<hm::contract::ShownNotification> shown() {
    std::vector<hm::contract::ShownNotification> shown;
    const Json all = fixture_call("HM_NOTIFY_FIXTURE", {{"do", "shown"}});
    for (size_t i = first; i < all.size(); ++i)
      shown.push_back({all[i]["title"].get<std::string>(), all[i]["body"].get<std::string>()});
    return shown;
  }
  void click_body(size_t index) { act("click_body", index); }
  void dismiss(size_t index) { act("dismiss", index); }
  void stop_service() { fixture_call("HM_NOTIFY_FIXTURE", {{"do", "stop"}}); }
  void start_service() { fixture_call("HM_NOTIFY_FIXTURE", {{"do", "start"}}); }
  // Signals are delivered on the main loop; a round trip to the service makes sure the ones it
  // sent before have arrived.
  void settle() {
    fixture_call("HM_NOTIFY_FIXTURE", {{"do", "shown"}});
    pump_for(std::chrono::milliseconds(20));
  }

  void act(const char* what, size_t index) {
    fixture_call("HM_NOTIFY_FIXTURE", {{"do", what}, {"index", first + index}});
  }

  std::unique_ptr<hm::fw::Platform> platform = hm::fw::create_default_platform();
  // The service keeps what earlier tests showed; this test's come after.
  size_t first = fixture_call("HM_NOTIFY_FIXTURE", {{"do", "shown"}}).size();
};

}  // namespace

namespace hm::contract {
INSTANTIATE_TYPED_TEST_SUITE_P(Gtk, TrayContract, GtkTrayDesktop);
INSTANTIATE_TYPED_TEST_SUITE_P(Gtk, NotificationContract, GtkNotificationDesktop);
}  // namespace hm::contract

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!gtk_init_check(&argc, &argv)) {
    fprintf(stderr, "tray_notification_contract: no X display\n");
    return 77;
  }
  return RUN_ALL_TESTS();
}
