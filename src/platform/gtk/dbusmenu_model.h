#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "framework/facilities/tray.h"

namespace hm::gtk {

using DbusMenuValue = std::variant<bool, int32_t, std::string>;
using DbusMenuProperties = std::vector<std::pair<std::string, DbusMenuValue>>;

// One item below the menu's root as com.canonical.dbusmenu describes it.
struct DbusMenuEntry {
  int32_t id = 0;          // the number hosts use
  std::string item_id;     // the framework's id, reported on a click
  bool clickable = false;  // enabled and not a separator
  DbusMenuProperties properties;
  bool operator==(const DbusMenuEntry&) const = default;
};

// The com.canonical.dbusmenu view of a flat menu: numbers for the items, their properties, and
// what hosts must be told when the menu is replaced. Plain data; DbusMenu puts it on the bus.
// An item keeps its number across menus as long as its id does, so a host that holds the menu
// open sees a changed label or check mark as an update of the same item.
class DbusMenuModel {
 public:
  static constexpr int32_t kRootId = 0;

  struct Change {
    bool layout = false;           // items added, removed, moved or of another kind
    std::vector<int32_t> updated;  // same layout; these items' properties changed
    bool operator==(const Change&) const = default;
  };

  Change set_menu(const fw::Menu& menu);

  // Increases whenever the layout changes; 0 before the first menu.
  uint32_t revision() const { return revision_; }
  const std::vector<DbusMenuEntry>& entries() const { return entries_; }
  const DbusMenuEntry* find(int32_t id) const;

  static DbusMenuProperties root_properties();
  // The properties whose names are in `names`; all of them when `names` is empty.
  static DbusMenuProperties select(const DbusMenuProperties& properties,
                                   const std::vector<std::string>& names);
  // Hosts read "_" as the mark of an access key; a literal one is doubled.
  static std::string escape_label(const std::string& text);

 private:
  int32_t number_for(const std::string& key);

  std::map<std::string, int32_t> numbers_;
  int32_t next_number_ = 1;
  std::vector<DbusMenuEntry> entries_;
  uint32_t revision_ = 0;
};

}  // namespace hm::gtk
