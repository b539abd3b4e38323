#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/facilities/tray.h"
#include "platform/gtk/argb_pixmap.h"
#include "platform/gtk/dbusmenu.h"

namespace hm::gtk {

// A tray icon as an org.kde.StatusNotifierItem on the session bus, with its menu as
// com.canonical.dbusmenu. It owns a connection of its own, so its names and objects go away
// with it. Registers with org.kde.StatusNotifierWatcher, and again whenever a new watcher
// takes that name (a panel restarting). Main thread.
class SniTray final : public fw::TrayBackend {
 public:
  static constexpr const char* kItemPath = "/StatusNotifierItem";
  static constexpr const char* kMenuPath = "/MenuBar";

  // Fails with "unavailable" when the session has no bus. Without a watcher the icon is built
  // all the same and registers when one appears.
  static fw::Result<std::unique_ptr<SniTray>> create(const fw::TrayConfig& config,
                                                     fw::TrayHost& host);
  ~SniTray() override;

  SniTray(const SniTray&) = delete;
  SniTray& operator=(const SniTray&) = delete;

  fw::Result<void> set_menu(const fw::Menu& menu) override;
  fw::Result<void> set_tooltip(const std::string& tooltip) override;
  fw::Result<void> set_title(const std::string& title) override;
  fw::Result<void> set_icon(const fw::RgbaImage& icon) override;

 private:
  SniTray(GDBusConnection* connection, const fw::TrayConfig& config, std::vector<ArgbPixmap> icons);

  static void on_method_call(GDBusConnection* connection, const gchar* sender,
                             const gchar* object_path, const gchar* interface_name,
                             const gchar* method_name, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_get_property(GDBusConnection* connection, const gchar* sender,
                                   const gchar* object_path, const gchar* interface_name,
                                   const gchar* property_name, GError** error, gpointer self);
  static void on_watcher_appeared(GDBusConnection* connection, const gchar* name,
                                  const gchar* owner, gpointer self);
  static void on_watcher_vanished(GDBusConnection* connection, const gchar* name, gpointer self);

  fw::Result<void> export_item();
  fw::Result<void> own_name();
  void register_with_watcher();
  GVariant* property(const std::string& name) const;
  void emit(const char* signal);

  GDBusConnection* connection_;  // ours alone; closing it drops the name and the objects
  std::string bus_name_;
  guint registration_ = 0;
  guint watch_ = 0;
  std::string watcher_owner_;  // the watcher instance we registered with
  std::unique_ptr<DbusMenu> menu_;
  std::string id_;
  std::string title_;
  std::string tooltip_;
  std::vector<ArgbPixmap> icons_;  // one per size, smallest first
  bool item_is_menu_;
};

}  // namespace hm::gtk
