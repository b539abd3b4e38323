/*
 * Turns an fw::Menu into a flat list of entries that carry dbusmenu property lists, and compares
 * each new list with the last one to choose between a layout change and a property update. Numbers
 * come from number_for, which keeps one number for each "id, occurrence" key for the model's life,
 * so an item keeps its number across menus and a repeated id gets a separate number for each copy.
 * revision_ counts layout changes.
 */
#include "platform/gtk/dbusmenu_model.h"

#include <algorithm>

namespace hm::gtk {
namespace {

// Properties are built in a fixed order, because same_names compares them by position.
DbusMenuProperties properties_of(const fw::MenuItem& item) {
  if (item.kind == fw::MenuItem::Kind::kSeparator) {
    return {{"type", std::string("separator")}, {"visible", true}};
  }
  DbusMenuProperties props = {{"label", DbusMenuModel::escape_label(item.text)},
                              {"enabled", item.enabled},
                              {"visible", true}};
  if (item.kind == fw::MenuItem::Kind::kCheck) {
    props.emplace_back("toggle-type", std::string("checkmark"));
    props.emplace_back("toggle-state", int32_t{item.checked ? 1 : 0});
  }
  return props;
}

// The four-iterator std::equal also requires equal lengths. Example: a check item that becomes a
// plain item goes from five names to three, which counts as a layout change.
bool same_names(const DbusMenuProperties& a, const DbusMenuProperties& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const auto& x, const auto& y) { return x.first == y.first; });
}

}  // namespace

DbusMenuModel::Change DbusMenuModel::set_menu(const fw::Menu& menu) {
  std::vector<DbusMenuEntry> entries;
  std::map<std::string, int>
      seen;  // occurrences of each id, so duplicates get numbers of their own
  for (const auto& item : menu.items) {
    // Example: items "a", "b", "a" get the keys "a\n0", "b\n0" and "a\n1".
    const int occurrence = seen[item.id]++;
    DbusMenuEntry entry;
    entry.id = number_for(item.id + '\n' + std::to_string(occurrence));
    entry.item_id = item.id;
    entry.clickable = item.kind != fw::MenuItem::Kind::kSeparator && item.enabled;
    entry.properties = properties_of(item);
    entries.push_back(std::move(entry));
  }

  Change change;
  // While revision_ is not above zero, every call counts as a layout change. Otherwise the lists
  // must have equal length, the same numbers in the same order and the same property names.
  const bool same_layout =
      revision_ > 0 && std::equal(entries.begin(), entries.end(), entries_.begin(), entries_.end(),
                                  [](const DbusMenuEntry& a, const DbusMenuEntry& b) {
                                    return a.id == b.id && same_names(a.properties, b.properties);
                                  });
  if (same_layout) {
    for (size_t i = 0; i < entries.size(); ++i) {
      // Compares whole property lists, values included, so a changed label, enabled state or check
      // state lists the id.
      if (entries[i].properties != entries_[i].properties) change.updated.push_back(entries[i].id);
    }
  } else {
    change.layout = true;
    ++revision_;
  }
  entries_ = std::move(entries);
  return change;
}

const DbusMenuEntry* DbusMenuModel::find(int32_t id) const {
  const auto it = std::find_if(entries_.begin(), entries_.end(),
                               [id](const DbusMenuEntry& e) { return e.id == id; });
  return it == entries_.end() ? nullptr : &*it;
}

DbusMenuProperties DbusMenuModel::root_properties() {
  return {{"children-display", std::string("submenu")}};
}

DbusMenuProperties DbusMenuModel::select(const DbusMenuProperties& properties,
                                         const std::vector<std::string>& names) {
  // An empty name list means every property, as GetLayout and GetGroupProperties expect.
  if (names.empty()) return properties;
  DbusMenuProperties out;
  for (const auto& prop : properties) {
    if (std::find(names.begin(), names.end(), prop.first) != names.end()) out.push_back(prop);
  }
  return out;
}

std::string DbusMenuModel::escape_label(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // A single underscore marks a mnemonic in dbusmenu labels, so each one is doubled: "Save_as"
    // becomes "Save__as".
    if (c == '_') out += '_';
    out += c;
  }
  return out;
}

int32_t DbusMenuModel::number_for(const std::string& key) {
  // Numbers are never reused, and numbers_ keeps every key it has seen.
  const auto [it, added] = numbers_.try_emplace(key, next_number_);
  if (added) ++next_number_;
  return it->second;
}

}  // namespace hm::gtk
