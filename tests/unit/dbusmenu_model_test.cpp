/*
 * Checks how a tray menu becomes D-Bus menu entries for hosts. Each fw::MenuItem becomes an entry
 * with a numeric id, the property map a host reads, and a clickable flag. set_menu compares the
 * new menu with the previous one. It reports either a layout change, which bumps the revision, or
 * the numbers of entries whose properties changed. Numbers stay with their item id from menu to
 * menu, and select filters a property map by name.
 */
#include "platform/gtk/dbusmenu_model.h"

#include <gtest/gtest.h>

namespace hm {
namespace {

using Kind = fw::MenuItem::Kind;
using gtk::DbusMenuModel;
using gtk::DbusMenuProperties;

// Positional fields of fw::MenuItem: kind, id, text, enabled, checked.
fw::MenuItem plain(std::string id, std::string text, bool enabled = true) {
  return {Kind::kNormal, std::move(id), std::move(text), enabled, false};
}
fw::MenuItem check(std::string id, std::string text, bool checked) {
  return {Kind::kCheck, std::move(id), std::move(text), true, checked};
}
// Separators have empty ids, so several in one menu share an id string.
fw::MenuItem separator() {
  return {Kind::kSeparator, "", "", true, false};
}

// ---- properties of one item

struct PropertiesCase {
  const char* name;
  fw::MenuItem item;
  DbusMenuProperties properties;
  bool clickable;
};

class ItemProperties : public ::testing::TestWithParam<PropertiesCase> {};

TEST_P(ItemProperties, AsHostsReadThem) {
  DbusMenuModel model;
  model.set_menu(fw::Menu{{GetParam().item}});
  ASSERT_EQ(model.entries().size(), 1u);
  EXPECT_EQ(model.entries()[0].properties, GetParam().properties);
  EXPECT_EQ(model.entries()[0].clickable, GetParam().clickable);
  EXPECT_EQ(model.entries()[0].item_id, GetParam().item.id);
}

// Underscores are doubled so hosts show them instead of taking them as access-key marks. Disabled
// items and separators are not clickable. Check items add toggle-type "checkmark" and toggle-state
// as an int32 of 1 or 0. Separators carry only type and visible.
INSTANTIATE_TEST_SUITE_P(
    Table, ItemProperties,
    ::testing::Values(
        PropertiesCase{
            "Plain",
            plain("open", "Open Harrowmint"),
            {{"label", std::string("Open Harrowmint")}, {"enabled", true}, {"visible", true}},
            true},
        PropertiesCase{
            "Disabled",
            plain("presence-now", "Now: Write report", false),
            {{"label", std::string("Now: Write report")}, {"enabled", false}, {"visible", true}},
            false},
        PropertiesCase{
            "UnderscoreIsNotAnAccessKey",
            plain("presence-now", "Now: fix_the_bug"),
            {{"label", std::string("Now: fix__the__bug")}, {"enabled", true}, {"visible", true}},
            true},
        PropertiesCase{"CheckedItem",
                       check("toggle-pill", "Hide Now pill", true),
                       {{"label", std::string("Hide Now pill")},
                        {"enabled", true},
                        {"visible", true},
                        {"toggle-type", std::string("checkmark")},
                        {"toggle-state", int32_t{1}}},
                       true},
        PropertiesCase{"UncheckedItem",
                       check("autostart", "Start at sign-in", false),
                       {{"label", std::string("Start at sign-in")},
                        {"enabled", true},
                        {"visible", true},
                        {"toggle-type", std::string("checkmark")},
                        {"toggle-state", int32_t{0}}},
                       true},
        PropertiesCase{"Separator",
                       separator(),
                       {{"type", std::string("separator")}, {"visible", true}},
                       false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- what a replaced menu tells hosts

const fw::Menu kBase{{plain("capture", "Quick capture"),
                      check("toggle-pill", "Show Now pill", false),
                      plain("quit", "Quit Harrowmint")}};

struct ChangeCase {
  const char* name;
  fw::Menu next;
  bool layout;
  std::vector<std::string> updated;  // item ids
};

class MenuChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(MenuChange, TellsHostsWhatChanged) {
  DbusMenuModel model;
  model.set_menu(kBase);
  // The revision after the first menu; a second menu moves it only when the layout changes.
  const uint32_t revision = model.revision();
  const auto change = model.set_menu(GetParam().next);
  EXPECT_EQ(change.layout, GetParam().layout);
  EXPECT_EQ(model.revision(), GetParam().layout ? revision + 1 : revision);
  std::vector<std::string> updated;
  // change.updated holds entry numbers; find maps each one back to its item id.
  for (const int32_t id : change.updated)
    updated.push_back(model.find(id)->item_id);
  EXPECT_EQ(updated, GetParam().updated);
}

// A change of text, check state or enabled is a property update on the same entry. Adding,
// removing, reordering or changing an item's kind is a layout change and reports no updates.
INSTANTIATE_TEST_SUITE_P(
    Table, MenuChange,
    ::testing::Values(
        ChangeCase{"Same", kBase, false, {}},
        ChangeCase{"CheckMarkAndText",
                   fw::Menu{{plain("capture", "Quick capture"),
                             check("toggle-pill", "Hide Now pill", true),
                             plain("quit", "Quit Harrowmint")}},
                   false,
                   {"toggle-pill"}},
        ChangeCase{"Disabled",
                   fw::Menu{{plain("capture", "Quick capture", false),
                             check("toggle-pill", "Show Now pill", false),
                             plain("quit", "Quit Harrowmint")}},
                   false,
                   {"capture"}},
        ChangeCase{"ItemAdded",
                   fw::Menu{{plain("presence-done", "Mark done"), plain("capture", "Quick capture"),
                             check("toggle-pill", "Show Now pill", false),
                             plain("quit", "Quit Harrowmint")}},
                   true,
                   {}},
        ChangeCase{"ItemRemoved",
                   fw::Menu{{plain("capture", "Quick capture"), plain("quit", "Quit Harrowmint")}},
                   true,
                   {}},
        ChangeCase{"Reordered",
                   fw::Menu{{check("toggle-pill", "Show Now pill", false),
                             plain("capture", "Quick capture"), plain("quit", "Quit Harrowmint")}},
                   true,
                   {}},
        ChangeCase{"KindChanged",
                   fw::Menu{{check("capture", "Quick capture", false),
                             check("toggle-pill", "Show Now pill", false),
                             plain("quit", "Quit Harrowmint")}},
                   true,
                   {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DbusMenuModel, FirstMenuIsANewLayout) {
  DbusMenuModel model;
  EXPECT_EQ(model.revision(), 0u);
  // Going from no menu to any menu is a layout change, taking the revision from 0 to 1.
  EXPECT_TRUE(model.set_menu(kBase).layout);
  EXPECT_EQ(model.revision(), 1u);
}

TEST(DbusMenuModel, ItemKeepsItsNumberWhenOthersComeAndGo) {
  DbusMenuModel model;
  model.set_menu(kBase);
  // quit's number survives while the capture and toggle items leave and come back.
  const int32_t quit = model.entries()[2].id;
  model.set_menu(fw::Menu{{plain("presence-undo", "Undo: x"), plain("quit", "Quit Harrowmint")}});
  EXPECT_EQ(model.entries()[1].id, quit);
  model.set_menu(kBase);
  EXPECT_EQ(model.entries()[2].id, quit);
  // No item entry is given the root's number.
  EXPECT_NE(model.entries()[0].id, DbusMenuModel::kRootId);
}

TEST(DbusMenuModel, DuplicateIdsGetNumbersOfTheirOwn) {
  DbusMenuModel model;
  model.set_menu(fw::Menu{{separator(), plain("a", "A"), separator()}});
  // Two separators share the empty id yet get distinct numbers.
  EXPECT_NE(model.entries()[0].id, model.entries()[2].id);
  EXPECT_EQ(model.find(model.entries()[1].id)->item_id, "a");
  // An unknown number finds nothing.
  EXPECT_EQ(model.find(12345), nullptr);
}

TEST(DbusMenuModel, SelectKeepsTheNamedProperties) {
  const DbusMenuProperties props = {{"label", std::string("L")}, {"enabled", true}};
  // An empty name list keeps every property. Otherwise only the named properties that exist are
  // kept, so the absent toggle-state is simply not there.
  EXPECT_EQ(DbusMenuModel::select(props, {}), props);
  EXPECT_EQ(DbusMenuModel::select(props, {"enabled", "toggle-state"}),
            (DbusMenuProperties{{"enabled", true}}));
}

}  // namespace
}  // namespace hm
