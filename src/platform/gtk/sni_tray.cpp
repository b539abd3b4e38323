/*
 * Publishes a tray icon as a StatusNotifierItem over a bus connection the tray opens for itself.
 * create() converts the configured images, connects, builds the menu object, exports the item
 * object, claims a per-process bus name and then registers that name with the watcher. Hosts read
 * everything through on_get_property, and property() builds each value from the stored fields, so
 * a setter only updates a field and emits the matching New* signal. A name watch registers again
 * whenever a different watcher owner appears. The destructor removes the pieces in reverse order
 * before it closes the connection.
 */
#include "platform/gtk/sni_tray.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>

namespace hm::gtk {
namespace {

constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
// Timeout for every bus call made here, synchronous or not, so a stalled bus daemon delays
// creation by at most this long per call.
constexpr int kBusCallTimeoutMs = 5000;

// Interface description that export_item() registers; the vtable callbacks answer for the methods
// and properties listed here.
constexpr const char* kIntrospection = R"xml(
<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="Activate">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="SecondaryActivate">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="Scroll">
      <arg name="delta" type="i" direction="in"/>
      <arg name="orientation" type="s" direction="in"/>
    </method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus">
      <arg name="status" type="s"/>
    </signal>
  </interface>
</node>)xml";

using NodeInfo = std::unique_ptr<GDBusNodeInfo, decltype(&g_dbus_node_info_unref)>;
using Variant = std::unique_ptr<GVariant, decltype(&g_variant_unref)>;

// Returns the error's text and frees the error, so the caller hands over ownership; a null error
// yields "unknown error".
std::string take_message(GError* error) {
  std::string message = error ? error->message : "unknown error";
  g_clear_error(&error);
  return message;
}

// Error for a session with no reachable bus; for example, why = "cannot connect: x" gives "no
// system tray host on this session (cannot connect: x)".
fw::Error no_tray_host(const std::string& why) {
  return fw::Error::make(fw::errc::kUnavailable,
                         "no system tray host on this session (" + why + ")");
}

// The unique name that owns `name`, or empty.
std::string name_owner(GDBusConnection* connection, const char* name) {
  // A name with no owner makes the daemon answer with an error; no GError is requested, so that
  // error only leaves reply null and yields the empty string.
  Variant reply(
      g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", "GetNameOwner",
                                  g_variant_new("(s)", name), G_VARIANT_TYPE("(s)"),
                                  G_DBUS_CALL_FLAGS_NONE, kBusCallTimeoutMs, nullptr, nullptr),
      &g_variant_unref);
  if (!reply) return {};
  const gchar* owner = nullptr;
  // "&s" borrows the string from the reply, so it is copied into the returned std::string before
  // reply is released.
  g_variant_get(reply.get(), "(&s)", &owner);
  return owner;
}

// Packs pixmaps into the a(iiay) array that the pixmap properties carry, skipping any with a
// non-positive side; an empty vector gives an empty array, which property() uses for the overlay,
// attention and tooltip icons.
GVariant* pixmaps(const std::vector<ArgbPixmap>& icons) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
  for (const auto& pixmap : icons) {
    if (pixmap.width <= 0 || pixmap.height <= 0) continue;
    g_variant_builder_add(
        &builder, "(ii@ay)", pixmap.width, pixmap.height,
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pixmap.argb.data(), pixmap.argb.size(), 1));
  }
  return g_variant_builder_end(&builder);
}

// The configured icon and its further sizes, one per size, smallest first: hosts take the one
// nearest to the panel's size.
fw::Result<std::vector<ArgbPixmap>> icon_pixmaps(const fw::TrayConfig& config) {
  std::vector<ArgbPixmap> icons;
  auto add = [&icons](const fw::RgbaImage& image) -> fw::Result<void> {
    // Any image that fails to convert aborts the whole set.
    auto pixmap = argb_pixmap_from_rgba(image);
    if (!pixmap) return pixmap.error();
    // Duplicates are judged by width alone: a 32x32 and a 32x16 image keep whichever came first,
    // so config.icon, added first, wins over an icon_sizes entry of the same width.
    const auto same_size = [&](const ArgbPixmap& p) { return p.width == pixmap->width; };
    if (std::none_of(icons.begin(), icons.end(), same_size)) {
      icons.push_back(std::move(pixmap).value());
    }
    return fw::ok();
  };
  if (auto r = add(config.icon); !r) return r.error();
  for (const auto& image : config.icon_sizes) {
    if (auto r = add(image); !r) return r.error();
  }
  // Sorting happens after deduplication; for example, an icon of width 48 with sizes {16, 32} ends
  // up as 16, 32, 48.
  std::sort(icons.begin(), icons.end(),
            [](const ArgbPixmap& a, const ArgbPixmap& b) { return a.width < b.width; });
  return icons;
}

// Completion of the asynchronous RegisterStatusNotifierItem call: a reply means success and is
// only released, while an error is logged.
void on_registered(GObject* source, GAsyncResult* result, gpointer /*data*/) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply != nullptr) {
    g_variant_unref(reply);
    return;
  }
  // Nothing to fall back to: the icon stays exported and a restarted watcher gets it again.
  std::cerr << "[tray] the system tray host did not take the icon: " << take_message(error)
            << std::endl;
}

}  // namespace

fw::Result<std::unique_ptr<SniTray>> SniTray::create(const fw::TrayConfig& config,
                                                     fw::TrayHost& host) {
  auto icons = icon_pixmaps(config);
  if (!icons) return icons.error();

  GError* error = nullptr;
  // The connection is opened with the message-bus flag, so GDBus performs the bus handshake and
  // gets a unique name, which RequestName later needs.
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (address == nullptr) return no_tray_host("no session bus: " + take_message(error));
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  g_free(address);
  if (connection == nullptr) return no_tray_host("cannot connect: " + take_message(error));
  // From here on the tray owns the connection: any later error return closes and releases it
  // through the destructor, which skips the watch and the registration while they are still 0.
  std::unique_ptr<SniTray> tray(new SniTray(connection, config, std::move(icons).value()));

  // Without a tray host the icon is still built and exported; it shows as soon as a host
  // starts (the watch below), so a desktop without one does not keep the program from running.
  tray->watcher_owner_ = name_owner(connection, kWatcherName);
  if (tray->watcher_owner_.empty()) {
    std::cerr << "[tray] no system tray host on this session yet; the icon appears when one starts"
              << std::endl;
  }
  // The host is captured by pointer, so it must outlive the menu object, which passes each
  // activated item id to on_menu_item.
  fw::TrayHost* menu_host = &host;
  auto menu = DbusMenu::create(connection, kMenuPath, config.menu,
                               [menu_host](const std::string& id) { menu_host->on_menu_item(id); });
  if (!menu) return menu.error();
  tray->menu_ = std::move(menu).value();
  if (auto r = tray->export_item(); !r) return r.error();
  // Objects first, then the name: whoever sees the name finds the objects.
  if (auto r = tray->own_name(); !r) return r.error();
  // If a watcher already exists, the watch soon reports that same owner and on_watcher_appeared
  // ignores it, so creation registers only once.
  tray->watch_ = g_bus_watch_name_on_connection(
      connection, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE, &SniTray::on_watcher_appeared,
      &SniTray::on_watcher_vanished, tray.get(), nullptr);
  // Without an owner here, registration waits for the watch's appeared callback.
  if (!tray->watcher_owner_.empty()) tray->register_with_watcher();
  return tray;
}

// Only stores the configuration; the connection is taken over without adding a reference, and
// create() sets up the bus objects afterwards.
SniTray::SniTray(GDBusConnection* connection, const fw::TrayConfig& config,
                 std::vector<ArgbPixmap> icons)
    : connection_(connection),
      id_(config.id),
      title_(config.title),
      tooltip_(config.tooltip),
      icons_(std::move(icons)),
      item_is_menu_(config.menu_on_left_click) {}

// The watch goes first so its callbacks can no longer reach this object; the menu and the item
// object are removed before the connection closes.
SniTray::~SniTray() {
  if (watch_ != 0) g_bus_unwatch_name(watch_);
  menu_.reset();
  if (registration_ != 0) g_dbus_connection_unregister_object(connection_, registration_);
  // Closing drops our name at once, so the host removes the icon.
  g_dbus_connection_close_sync(connection_, nullptr, nullptr);
  g_object_unref(connection_);
}

// Only the menu object changes; the Menu property stays at kMenuPath, so no item signal is needed.
fw::Result<void> SniTray::set_menu(const fw::Menu& menu) {
  menu_->set_menu(menu);
  return fw::ok();
}

// Unchanged text neither updates the field nor signals; NewToolTip prompts hosts to read ToolTip
// again.
fw::Result<void> SniTray::set_tooltip(const std::string& tooltip) {
  if (tooltip == tooltip_) return fw::ok();
  tooltip_ = tooltip;
  emit("NewToolTip");
  return fw::ok();
}

fw::Result<void> SniTray::set_title(const std::string& title) {
  if (title == title_) return fw::ok();
  title_ = title;
  emit("NewTitle");
  return fw::ok();
}

// Unlike create(), this replaces the whole set of sizes with the one converted image and signals
// even when the image is unchanged; if conversion fails, the old icons stay.
fw::Result<void> SniTray::set_icon(const fw::RgbaImage& icon) {
  auto pixmap = argb_pixmap_from_rgba(icon);
  if (!pixmap) return pixmap.error();
  icons_ = {std::move(pixmap).value()};
  emit("NewIcon");
  return fw::ok();
}

// Registers the item at kItemPath with this object as user data; the destructor uses registration_
// to unregister it.
fw::Result<void> SniTray::export_item() {
  NodeInfo info(g_dbus_node_info_new_for_xml(kIntrospection, nullptr), &g_dbus_node_info_unref);
  // There is no set_property handler, so every property is read-only.
  static const GDBusInterfaceVTable kVtable = {
      &SniTray::on_method_call, &SniTray::on_get_property, nullptr, {}};
  GError* error = nullptr;
  registration_ = g_dbus_connection_register_object(
      connection_, kItemPath, g_dbus_node_info_lookup_interface(info.get(), kItemInterface),
      &kVtable, this, nullptr, &error);
  if (registration_ == 0) {
    return fw::Error::make(fw::errc::kPlatform,
                           "cannot export the tray icon: " + take_message(error));
  }
  return fw::ok();
}

// Claims a name unique to this process and tray; for example, process 4242's second tray asks for
// org.kde.StatusNotifierItem-4242-2. Queueing is refused, so any answer other than primary
// ownership is an error.
fw::Result<void> SniTray::own_name() {
  static int trays = 0;  // main thread only
  bus_name_ =
      "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++trays);
  // The flag value for RequestName that refuses queueing, and the reply code for primary owner.
  constexpr guint32 kDoNotQueue = 4;
  constexpr guint32 kPrimaryOwner = 1;
  GError* error = nullptr;
  Variant reply(
      g_dbus_connection_call_sync(
          connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "RequestName", g_variant_new("(su)", bus_name_.c_str(), kDoNotQueue),
          G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kBusCallTimeoutMs, nullptr, &error),
      &g_variant_unref);
  if (!reply) {
    return fw::Error::make(fw::errc::kPlatform,
                           "cannot own " + bus_name_ + ": " + take_message(error));
  }
  guint32 answer = 0;
  g_variant_get(reply.get(), "(u)", &answer);
  if (answer != kPrimaryOwner) {
    return fw::Error::make(fw::errc::kPlatform, "cannot own " + bus_name_ + ": it is taken");
  }
  return fw::ok();
}

void SniTray::register_with_watcher() {
  // Not waited for: a watcher may read our properties before it answers, and those are
  // answered on this thread.
  g_dbus_connection_call(connection_, kWatcherName, kWatcherPath, kWatcherName,
                         "RegisterStatusNotifierItem", g_variant_new("(s)", bus_name_.c_str()),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, kBusCallTimeoutMs, nullptr,
                         &on_registered, nullptr);
}

// Runs whenever the watcher name gains an owner, including once soon after the watch starts if the
// name is already owned; an owner equal to the remembered one is skipped.
void SniTray::on_watcher_appeared(GDBusConnection* /*connection*/, const gchar* /*name*/,
                                  const gchar* owner, gpointer self) {
  auto* tray = static_cast<SniTray*>(self);
  if (tray->watcher_owner_ == owner) return;  // the one we registered with at creation
  tray->watcher_owner_ = owner;
  tray->register_with_watcher();
}

void SniTray::on_watcher_vanished(GDBusConnection* /*connection*/, const gchar* /*name*/,
                                  gpointer self) {
  // Clearing the owner makes the next appeared callback register again, whichever owner it
  // reports.
  static_cast<SniTray*>(self)->watcher_owner_.clear();
}

void SniTray::on_method_call(GDBusConnection* /*connection*/, const gchar* /*sender*/,
                             const gchar* /*object_path*/, const gchar* /*interface_name*/,
                             const gchar* method_name, GVariant* /*parameters*/,
                             GDBusMethodInvocation* invocation, gpointer /*self*/) {
  const std::string method = method_name;
  // Clicks on the icon itself do nothing: hosts open the menu (ItemIsMenu), and no handler for
  // the icon is wanted.
  if (method == "Activate" || method == "SecondaryActivate" || method == "ContextMenu" ||
      method == "Scroll") {
    g_dbus_method_invocation_return_value(invocation, nullptr);
    return;
  }
  // Any other method name gets the standard UnknownMethod error.
  g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                             method_name);
}

// Bridges GDBus property reads to property(); a null from it becomes an UnknownProperty error.
GVariant* SniTray::on_get_property(GDBusConnection* /*connection*/, const gchar* /*sender*/,
                                   const gchar* /*object_path*/, const gchar* /*interface_name*/,
                                   const gchar* property_name, GError** error, gpointer self) {
  GVariant* value = static_cast<const SniTray*>(self)->property(property_name);
  if (value == nullptr) {
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s",
                property_name);
  }
  return value;
}

// Builds a new value on each read from the current fields, so there is no cache to keep in step;
// names not handled here return null.
GVariant* SniTray::property(const std::string& name) const {
  if (name == "Category") return g_variant_new_string("ApplicationStatus");
  if (name == "Id") return g_variant_new_string(id_.c_str());
  if (name == "Title") return g_variant_new_string(title_.c_str());
  if (name == "Status") return g_variant_new_string("Active");
  if (name == "WindowId") return g_variant_new_int32(0);
  if (name == "IconPixmap") return pixmaps(icons_);
  if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return pixmaps({});
  if (name == "IconThemePath" || name == "IconName" || name == "OverlayIconName" ||
      name == "AttentionIconName" || name == "AttentionMovieName") {
    return g_variant_new_string("");
  }
  if (name == "ToolTip") {
    // (icon name, icon pixmaps, title, description): hosts show the title as the tooltip.
    return g_variant_new("(s@a(iiay)ss)", "", pixmaps({}), tooltip_.c_str(), "");
  }
  if (name == "ItemIsMenu") return g_variant_new_boolean(item_is_menu_);
  if (name == "Menu") return g_variant_new_object_path(kMenuPath);
  return nullptr;
}

// Broadcasts with no destination and no arguments; the New* signals only ask hosts to read the
// matching properties again.
void SniTray::emit(const char* signal) {
  GError* error = nullptr;
  if (!g_dbus_connection_emit_signal(connection_, nullptr, kItemPath, kItemInterface, signal,
                                     nullptr, &error)) {
    // Only a closed connection fails here; hosts read the property afresh when they reconnect.
    std::cerr << "[tray] cannot announce " << signal << ": " << take_message(error) << std::endl;
  }
}

}  // namespace hm::gtk
