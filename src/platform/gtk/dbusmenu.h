#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/facilities/tray.h"
#include "framework/result.h"
#include "platform/gtk/dbusmenu_model.h"

namespace hm::gtk {

// A menu exported as com.canonical.dbusmenu, the protocol that tray hosts read a
// StatusNotifierItem's menu with. The host draws the menu and sends clicks back. Main thread.
class DbusMenu {
 public:
  using ClickHandler = std::function<void(const std::string& item_id)>;

  // Exports `menu` at `path`. `on_click` gets the id of a clicked item on the main thread, once
  // the host's call has been answered and the answer sent; clicks on disabled items and
  // separators are ignored.
  static fw::Result<std::unique_ptr<DbusMenu>> create(GDBusConnection* connection, std::string path,
                                                      const fw::Menu& menu, ClickHandler on_click);
  ~DbusMenu();

  DbusMenu(const DbusMenu&) = delete;
  DbusMenu& operator=(const DbusMenu&) = delete;

  const std::string& path() const { return path_; }
  // Replaces the menu and tells hosts: LayoutUpdated when items came, went or moved,
  // ItemsPropertiesUpdated when only texts, check marks or enabled states changed.
  void set_menu(const fw::Menu& menu);

 private:
  DbusMenu(GDBusConnection* connection, std::string path, ClickHandler on_click);

  static void on_method_call(GDBusConnection* connection, const gchar* sender,
                             const gchar* object_path, const gchar* interface_name,
                             const gchar* method_name, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_get_property(GDBusConnection* connection, const gchar* sender,
                                   const gchar* object_path, const gchar* interface_name,
                                   const gchar* property_name, GError** error, gpointer self);
  void handle_call(const std::string& method, GVariant* parameters,
                   GDBusMethodInvocation* invocation);
  // False when `id` names no item. A click on an item adds its id to `clicked`.
  bool handle_event(int32_t id, const std::string& event_id, std::vector<std::string>& clicked);
  void report_clicks(const std::vector<std::string>& clicked);

  GDBusConnection* connection_;  // a reference of our own
  std::string path_;
  ClickHandler on_click_;
  guint registration_ = 0;
  DbusMenuModel model_;
};

}  // namespace hm::gtk
