/*
 * Exports a flat menu over D-Bus as the com.canonical.dbusmenu interface and answers tray hosts'
 * calls from a DbusMenuModel. create() fills the model, then registers the object with a static
 * vtable whose callbacks receive the DbusMenu pointer; on_method_call forwards to handle_call,
 * which dispatches by method name. The layout has two levels: the root, numbered kRootId, whose
 * children are the model's entries, and those entries have no children. set_menu refreshes the
 * model and emits LayoutUpdated or ItemsPropertiesUpdated, as the model's Change says. Events
 * collect the clicked item ids, and report_clicks runs the handler only after the reply is
 * flushed.
 */
#include "platform/gtk/dbusmenu.h"

#include <vector>

namespace hm::gtk {
namespace {

constexpr const char* kInterface = "com.canonical.dbusmenu";

// GDBus checks each incoming call's argument types against this description before dispatching it,
// so handle_call can unpack parameters with fixed format strings.
constexpr const char* kIntrospection = R"xml(
<node>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg type="i" name="parentId" direction="in"/>
      <arg type="i" name="recursionDepth" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="u" name="revision" direction="out"/>
      <arg type="(ia{sv}av)" name="layout" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="a(ia{sv})" name="properties" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="name" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="Event">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="eventId" direction="in"/>
      <arg type="v" name="data" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg type="a(isvu)" name="events" direction="in"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg type="i" name="id" direction="in"/>
      <arg type="b" name="needUpdate" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="ai" name="updatesNeeded" direction="out"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg type="a(ia{sv})" name="updatedProps"/>
      <arg type="a(ias)" name="removedProps"/>
    </signal>
    <signal name="LayoutUpdated">
      <arg type="u" name="revision"/>
      <arg type="i" name="parent"/>
    </signal>
    <signal name="ItemActivationRequested">
      <arg type="i" name="id"/>
      <arg type="u" name="timestamp"/>
    </signal>
  </interface>
</node>)xml";

// Maps the three alternatives: bool to "b", int32_t to "i", and anything else to "s". The result
// is floating, so the builder that adds it takes ownership.
GVariant* to_variant(const DbusMenuValue& value) {
  if (const auto* b = std::get_if<bool>(&value)) return g_variant_new_boolean(*b);
  if (const auto* i = std::get_if<int32_t>(&value)) return g_variant_new_int32(*i);
  return g_variant_new_string(std::get<std::string>(value).c_str());
}

// Keeps the entries in the list's order; the list is passed through as given, with no check for
// repeated names.
GVariant* to_variant(const DbusMenuProperties& properties) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
  for (const auto& [name, value] : properties) {
    g_variant_builder_add(&builder, "{sv}", name.c_str(), to_variant(value));
  }
  return g_variant_builder_end(&builder);
}

// One (ia{sv}av) node; the root carries the items when `depth` allows.
GVariant* layout_node(int32_t id, const DbusMenuProperties& properties,
                      const std::vector<GVariant*>& children) {
  // An empty children vector gives an empty "av", which is how every item and a depth-0 root are
  // sent.
  GVariantBuilder kids;
  g_variant_builder_init(&kids, G_VARIANT_TYPE("av"));
  for (GVariant* child : children)
    g_variant_builder_add(&kids, "v", child);
  // "@a{sv}" consumes the floating dictionary from to_variant. The node itself is floating, so it
  // can go straight into a parent's children or into the reply.
  return g_variant_new("(i@a{sv}av)", id, to_variant(properties), &kids);
}

// "&s" only borrows each string, so each one is copied into the vector before the caller drops its
// reference to `strv`.
std::vector<std::string> string_list(GVariant* strv) {
  std::vector<std::string> out;
  GVariantIter iter;
  g_variant_iter_init(&iter, strv);
  const gchar* s = nullptr;
  while (g_variant_iter_next(&iter, "&s", &s))
    out.emplace_back(s);
  return out;
}

std::vector<int32_t> int_list(GVariant* ints) {
  std::vector<int32_t> out;
  GVariantIter iter;
  g_variant_iter_init(&iter, ints);
  gint32 i = 0;
  while (g_variant_iter_next(&iter, "i", &i))
    out.push_back(i);
  return out;
}

// Returns a floating "ai", which the "@ai" of the caller's g_variant_new consumes.
GVariant* int_array(const std::vector<int32_t>& ints) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("ai"));
  for (const int32_t i : ints)
    g_variant_builder_add(&builder, "i", i);
  return g_variant_builder_end(&builder);
}

// Used by GetLayout and Event when the model has no entry for the id.
void return_no_item(GDBusMethodInvocation* invocation, int32_t id) {
  g_dbus_method_invocation_return_dbus_error(
      invocation, "org.freedesktop.DBus.Error.InvalidArgs",
      ("no menu item with id " + std::to_string(id)).c_str());
}

using NodeInfo = std::unique_ptr<GDBusNodeInfo, decltype(&g_dbus_node_info_unref)>;

}  // namespace

// The object is built and its model filled before registration, because registration passes
// exported.get() as the callbacks' data and the first host call may come at any time after it. The
// Change from this first set_menu is dropped, since no host has read the menu yet.
fw::Result<std::unique_ptr<DbusMenu>> DbusMenu::create(GDBusConnection* connection,
                                                       std::string path, const fw::Menu& menu,
                                                       ClickHandler on_click) {
  // The registration keeps its own reference to the interface info, so the node info can be
  // released when create returns.
  NodeInfo info(g_dbus_node_info_new_for_xml(kIntrospection, nullptr), &g_dbus_node_info_unref);
  auto exported =
      std::unique_ptr<DbusMenu>(new DbusMenu(connection, std::move(path), std::move(on_click)));
  exported->model_.set_menu(menu);
  // Without a set_property handler every property is read-only, as the introspection declares.
  static const GDBusInterfaceVTable kVtable = {
      &DbusMenu::on_method_call, &DbusMenu::on_get_property, nullptr, {}};
  GError* error = nullptr;
  exported->registration_ =
      g_dbus_connection_register_object(connection, exported->path_.c_str(),
                                        g_dbus_node_info_lookup_interface(info.get(), kInterface),
                                        &kVtable, exported.get(), nullptr, &error);
  // Returning here destroys `exported`: with registration_ still 0 its destructor only drops the
  // connection reference taken in the constructor.
  if (exported->registration_ == 0) {
    std::string message = "cannot export the tray menu: ";
    message += error ? error->message : "unknown error";
    g_clear_error(&error);
    return fw::Error::make(fw::errc::kPlatform, message);
  }
  return exported;
}

// Takes a reference of its own, released in the destructor, so the caller's reference is
// unaffected.
DbusMenu::DbusMenu(GDBusConnection* connection, std::string path, ClickHandler on_click)
    : connection_(G_DBUS_CONNECTION(g_object_ref(connection))),
      path_(std::move(path)),
      on_click_(std::move(on_click)) {}

DbusMenu::~DbusMenu() {
  // Unregisters while the connection is still referenced.
  if (registration_ != 0) g_dbus_connection_unregister_object(connection_, registration_);
  g_object_unref(connection_);
}

// Example: ticking a check item changes only its toggle-state from 0 to 1, so the model reports
// its id in `updated` and hosts receive the item's full property list. If nothing changed, no
// signal is sent.
void DbusMenu::set_menu(const fw::Menu& menu) {
  const DbusMenuModel::Change change = model_.set_menu(menu);
  GError* error = nullptr;
  if (change.layout) {
    // A null destination broadcasts. Parent kRootId with the new revision tells hosts that the
    // whole menu must be read again.
    g_dbus_connection_emit_signal(connection_, nullptr, path_.c_str(), kInterface, "LayoutUpdated",
                                  g_variant_new("(ui)", model_.revision(), DbusMenuModel::kRootId),
                                  &error);
  } else if (!change.updated.empty()) {
    GVariantBuilder updated;
    g_variant_builder_init(&updated, G_VARIANT_TYPE("a(ia{sv})"));
    for (const int32_t id : change.updated) {
      // find() cannot return null here: every id in `updated` comes from the entries just
      // installed.
      g_variant_builder_add(&updated, "(i@a{sv})", id, to_variant(model_.find(id)->properties));
    }
    // Sends the whole property set of each changed item, not just the changed keys. The null
    // argument makes removedProps an empty array.
    g_dbus_connection_emit_signal(connection_, nullptr, path_.c_str(), kInterface,
                                  "ItemsPropertiesUpdated",
                                  g_variant_new("(a(ia{sv})a(ias))", &updated, nullptr), &error);
  }
  // A signal fails only on a closed connection; hosts then read the menu afresh anyway.
  g_clear_error(&error);
}

// Static trampoline for the vtable; `self` is the DbusMenu registered in create().
void DbusMenu::on_method_call(GDBusConnection* /*connection*/, const gchar* /*sender*/,
                              const gchar* /*object_path*/, const gchar* /*interface_name*/,
                              const gchar* method_name, GVariant* parameters,
                              GDBusMethodInvocation* invocation, gpointer self) {
  static_cast<DbusMenu*>(self)->handle_call(method_name, parameters, invocation);
}

// Fixed answers that are the same for every menu: protocol version 3, left-to-right text, normal
// status and no icon theme paths.
GVariant* DbusMenu::on_get_property(GDBusConnection* /*connection*/, const gchar* /*sender*/,
                                    const gchar* /*object_path*/, const gchar* /*interface_name*/,
                                    const gchar* property_name, GError** error, gpointer /*self*/) {
  const std::string name = property_name;
  if (name == "Version") return g_variant_new_uint32(3);
  if (name == "TextDirection") return g_variant_new_string("ltr");
  if (name == "Status") return g_variant_new_string("normal");
  if (name == "IconThemePath") return g_variant_new_strv(nullptr, 0);
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property_name);
  return nullptr;
}

void DbusMenu::handle_call(const std::string& method, GVariant* parameters,
                           GDBusMethodInvocation* invocation) {
  // Any depth other than 0, including -1 for "all", gets every entry under the root, because the
  // entries have no children. A parent other than the root yields that one item without children.
  if (method == "GetLayout") {
    gint32 parent = 0;
    gint32 depth = 0;
    GVariant* names_v = nullptr;
    // "@as" hands over a new reference, released two lines below.
    g_variant_get(parameters, "(ii@as)", &parent, &depth, &names_v);
    const auto names = string_list(names_v);
    g_variant_unref(names_v);
    GVariant* layout = nullptr;
    if (parent == DbusMenuModel::kRootId) {
      std::vector<GVariant*> children;
      if (depth != 0) {
        for (const auto& entry : model_.entries()) {
          children.push_back(
              layout_node(entry.id, DbusMenuModel::select(entry.properties, names), {}));
        }
      }
      // The root's only property is children-display "submenu", taken from root_properties.
      layout =
          layout_node(DbusMenuModel::kRootId,
                      DbusMenuModel::select(DbusMenuModel::root_properties(), names), children);
    } else if (const DbusMenuEntry* entry = model_.find(parent)) {
      layout = layout_node(entry->id, DbusMenuModel::select(entry->properties, names), {});
    } else {
      return_no_item(invocation, parent);
      return;
    }
    // The reply carries the current revision, so a host can match it against the revision in
    // LayoutUpdated.
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(u@(ia{sv}av))", model_.revision(), layout));
  } else if (method == "GetGroupProperties") {
    GVariant* ids_v = nullptr;
    GVariant* names_v = nullptr;
    g_variant_get(parameters, "(@ai@as)", &ids_v, &names_v);
    const auto ids = int_list(ids_v);
    const auto names = string_list(names_v);
    g_variant_unref(ids_v);
    g_variant_unref(names_v);
    GVariantBuilder out;
    g_variant_builder_init(&out, G_VARIANT_TYPE("a(ia{sv})"));
    const auto add = [&](int32_t id, const DbusMenuProperties& props) {
      g_variant_builder_add(&out, "(i@a{sv})", id, to_variant(DbusMenuModel::select(props, names)));
    };
    // An empty id list means every entry, but not the root: the loop below then adds nothing.
    if (ids.empty()) {
      for (const auto& entry : model_.entries())
        add(entry.id, entry.properties);
    }
    // Example: asking for ids {root, 7, 999} when only 7 exists returns the root's and item 7's
    // properties.
    for (const int32_t id : ids) {  // unknown ids are left out, as the protocol asks
      if (id == DbusMenuModel::kRootId) {
        add(id, DbusMenuModel::root_properties());
      } else if (const DbusMenuEntry* entry = model_.find(id)) {
        add(id, entry->properties);
      }
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &out));
  } else if (method == "GetProperty") {
    gint32 id = 0;
    const gchar* name = nullptr;
    g_variant_get(parameters, "(i&s)", &id, &name);
    const DbusMenuEntry* entry = model_.find(id);
    const DbusMenuProperties props = id == DbusMenuModel::kRootId
                                         ? DbusMenuModel::root_properties()
                                         : (entry ? entry->properties : DbusMenuProperties{});
    const auto found = DbusMenuModel::select(props, {name});
    if (found.empty()) {
      g_dbus_method_invocation_return_dbus_error(
          invocation, "org.freedesktop.DBus.Error.InvalidArgs", "no such menu item or property");
      return;
    }
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(v)", to_variant(found.front().second)));
  } else if (method == "Event") {
    gint32 id = 0;
    const gchar* event_id = nullptr;
    // Null pointers for the "v" and "u" parts skip the event data and the timestamp.
    g_variant_get(parameters, "(i&svu)", &id, &event_id, nullptr, nullptr);
    const std::string event = event_id;
    std::vector<std::string> clicked;
    if (!handle_event(id, event, clicked)) {
      return_no_item(invocation, id);
      return;
    }
    // Answers before running any handler, as report_clicks requires.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    report_clicks(clicked);
  } else if (method == "EventGroup") {
    // Unknown ids are returned in idErrors, and the call fails only when every event in a
    // non-empty group names no item. Example: three events with one unknown id reply with that id,
    // and the clicks among the other two are reported. A group where all ids are unknown has no
    // clicks, so returning early loses none.
    GVariantIter* events = nullptr;
    // "a(isvu)" into a GVariantIter* allocates the iterator, which is freed after the loop.
    g_variant_get(parameters, "(a(isvu))", &events);
    std::vector<int32_t> errors;
    std::vector<std::string> clicked;
    size_t count = 0;
    gint32 id = 0;
    const gchar* event_id = nullptr;
    while (g_variant_iter_next(events, "(i&svu)", &id, &event_id, nullptr, nullptr)) {
      ++count;
      if (!handle_event(id, event_id, clicked)) errors.push_back(id);
    }
    g_variant_iter_free(events);
    if (count > 0 && errors.size() == count) {
      g_dbus_method_invocation_return_dbus_error(
          invocation, "org.freedesktop.DBus.Error.InvalidArgs", "none of the menu items exists");
      return;
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai)", int_array(errors)));
    report_clicks(clicked);
  } else if (method == "AboutToShow") {
    // The menu is always current: it is replaced whole whenever something changes.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
  } else if (method == "AboutToShowGroup") {
    // updatesNeeded is always empty; unknown ids other than the root go into idErrors.
    GVariant* ids_v = nullptr;
    g_variant_get(parameters, "(@ai)", &ids_v);
    std::vector<int32_t> errors;
    for (const int32_t id : int_list(ids_v)) {
      if (id != DbusMenuModel::kRootId && model_.find(id) == nullptr) errors.push_back(id);
    }
    g_variant_unref(ids_v);
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(@ai@ai)", int_array({}), int_array(errors)));
  } else {
    // The method name is passed as the error message.
    g_dbus_method_invocation_return_dbus_error(
        invocation, "org.freedesktop.DBus.Error.UnknownMethod", method.c_str());
  }
}

bool DbusMenu::handle_event(int32_t id, const std::string& event_id,
                            std::vector<std::string>& clicked) {
  // Root events are accepted and have no effect.
  if (id == DbusMenuModel::kRootId) return true;  // "opened" and "closed" of the menu itself
  const DbusMenuEntry* entry = model_.find(id);
  if (entry == nullptr) return false;
  // Events other than "clicked", and clicks on entries the model marked not clickable (separators
  // and disabled items), are accepted without reporting anything.
  if (event_id != "clicked" || !entry->clickable) return true;
  // Copies of a duplicated item id share item_id, so the handler cannot tell which copy was
  // clicked.
  clicked.push_back(entry->item_id);
  return true;
}

void DbusMenu::report_clicks(const std::vector<std::string>& clicked) {
  if (clicked.empty() || !on_click_) return;
  // The answer must be on the wire first: the program's handler may end the process (Quit).
  g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
  // Calls the handler once per click, in event order, so an EventGroup that clicks one item twice
  // calls it twice.
  for (const std::string& item_id : clicked)
    on_click_(item_id);
}

}  // namespace hm::gtk
