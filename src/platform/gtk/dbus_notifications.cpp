#include "platform/gtk/dbus_notifications.h"

#include <gio/gio.h>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace hm::gtk {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr int kCallTimeoutMs = 5000;

using Callback = std::function<void(const std::string&)>;

}  // namespace

// The notifications awaiting an answer, by the service's id; shared with the signal handlers.
struct DbusNotifications::Shared {
  static constexpr size_t kEarlyLimit = 32;

  std::mutex mutex;  // guards the two tables; never held while a callback runs
  std::map<guint32, Callback> pending;
  // Ids answered before show() recorded them (its caller's thread was slower than the main
  // loop): show() then records nothing, so nothing waits for an answer that came already.
  std::set<guint32> early;

  std::optional<Callback> take(guint32 id) {
    std::lock_guard lock(mutex);
    auto it = pending.find(id);
    if (it == pending.end()) {
      if (early.size() >= kEarlyLimit) early.erase(early.begin());
      early.insert(id);
      return std::nullopt;
    }
    Callback callback = std::move(it->second);
    pending.erase(it);
    return callback;
  }
  void record(guint32 id, Callback callback) {
    std::lock_guard lock(mutex);
    if (early.erase(id) != 0) return;
    pending[id] = std::move(callback);
  }
  void forget_all() {
    std::map<guint32, Callback> dropped;
    std::lock_guard lock(mutex);
    dropped.swap(pending);
    early.clear();
  }
};

namespace {

using SharedPtr = std::shared_ptr<DbusNotifications::Shared>;

SharedPtr& shared_of(gpointer data) {
  return *static_cast<SharedPtr*>(data);
}

void free_shared(gpointer data) {
  delete static_cast<SharedPtr*>(data);
}

void on_action_invoked(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                       GVariant* parameters, gpointer data) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) return;
  guint32 id = 0;
  const gchar* key = nullptr;
  g_variant_get(parameters, "(u&s)", &id, &key);
  // An activation ends the notification for us; a later close finds nothing.
  auto callback = shared_of(data)->take(id);
  if (!callback || !*callback) return;
  const std::string action = std::string(key) == "default" ? "tap" : key;
  (*callback)(action);
}

void on_closed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
               GVariant* parameters, gpointer data) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) return;
  guint32 id = 0;
  guint32 reason = 0;
  g_variant_get(parameters, "(uu)", &id, &reason);
  (void)shared_of(data)->take(id);  // a dismissal reports nothing
}

// The icon as the "image-data" hint: width, height, row stride, alpha, bits per sample, channels
// and the pixels. Servers show it in place of an application icon, and need no file or theme.
GVariant* image_data(const fw::RgbaImage& icon) {
  return g_variant_new(
      "(iiibii@ay)", static_cast<gint32>(icon.width), static_cast<gint32>(icon.height),
      static_cast<gint32>(icon.width * 4), TRUE, 8, 4,
      g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, icon.rgba.data(), icon.rgba.size(), 1));
}

void on_service_vanished(GDBusConnection*, const gchar*, gpointer data) {
  // Its notifications are gone with it and will never answer.
  shared_of(data)->forget_all();
}

}  // namespace

DbusNotifications::DbusNotifications(GDBusConnection* bus, std::string app_name,
                                     std::optional<fw::RgbaImage> icon)
    : bus_(bus),
      app_name_(std::move(app_name)),
      icon_(std::move(icon)),
      shared_(std::make_shared<Shared>()) {
  invoked_subscription_ = g_dbus_connection_signal_subscribe(
      bus_, kService, kService, "ActionInvoked", kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      &on_action_invoked, new SharedPtr(shared_), &free_shared);
  closed_subscription_ = g_dbus_connection_signal_subscribe(
      bus_, kService, kService, "NotificationClosed", kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      &on_closed, new SharedPtr(shared_), &free_shared);
  name_watch_ =
      g_bus_watch_name_on_connection(bus_, kService, G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
                                     &on_service_vanished, new SharedPtr(shared_), &free_shared);
}

fw::Result<std::unique_ptr<DbusNotifications>> DbusNotifications::create(
    std::string app_name, std::optional<fw::RgbaImage> icon) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    std::string message = "notifications need the session bus: ";
    message += error != nullptr ? error->message : "it cannot be reached";
    g_clear_error(&error);
    return fw::Error::make(fw::errc::kUnavailable, message);
  }
  return std::unique_ptr<DbusNotifications>(
      new DbusNotifications(bus, std::move(app_name), std::move(icon)));
}

DbusNotifications::~DbusNotifications() {
  g_bus_unwatch_name(name_watch_);
  g_dbus_connection_signal_unsubscribe(bus_, invoked_subscription_);
  g_dbus_connection_signal_unsubscribe(bus_, closed_subscription_);
  g_object_unref(bus_);
}

fw::Result<void> DbusNotifications::show(const std::string& title, const std::string& body,
                                         std::function<void(const std::string&)> on_activated) {
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  // "default" makes a click on the body an activation; its label is not shown.
  g_variant_builder_add(&actions, "s", "default");
  g_variant_builder_add(&actions, "s", "Open");
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  if (icon_) g_variant_builder_add(&hints, "{sv}", "image-data", image_data(*icon_));
  GVariant* args = g_variant_new("(susssasa{sv}i)", app_name_.c_str(), 0u, "", title.c_str(),
                                 body.c_str(), &actions, &hints, -1);

  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus_, kService, kPath, kService, "Notify", args,
                                                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
                                                kCallTimeoutMs, nullptr, &error);
  if (reply == nullptr) {
    std::string message = "the notification could not be shown: ";
    message += error != nullptr ? error->message : "no answer";
    g_clear_error(&error);
    return fw::Error::make(fw::errc::kUnavailable, message);
  }
  guint32 id = 0;
  g_variant_get(reply, "(u)", &id);
  g_variant_unref(reply);
  shared_->record(id, std::move(on_activated));
  return fw::ok();
}

}  // namespace hm::gtk
