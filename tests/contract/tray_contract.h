#pragma once

// What every tray backend does as the desktop's tray host sees it, as one typed suite: the
// in-memory tray in the unit tests, the StatusNotifierItem on a private session bus with the
// e2e harness's watcher as the host. An `Env` type, default-constructible and made per test,
// gives
//   fw::Result<std::unique_ptr<fw::TrayBackend>> create(const fw::TrayConfig&, fw::TrayHost&);
//   std::optional<ShownTray> shown();  // what the host shows of our icon; nullopt for nothing
//   void click(size_t index);          // the user clicks the menu's index'th entry
//   void stop_host();                  // the panel goes away ...
//   void start_host();                 // ... and starts (again)
//   void settle();                     // lets the backend's pending work run, as the loop would
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/facilities/tray.h"

namespace hm::contract {

// A menu entry as the host draws it: ids are the program's own and never reach the host.
struct ShownItem {
  fw::MenuItem::Kind kind = fw::MenuItem::Kind::kNormal;
  std::string text;
  bool enabled = true;
  bool checked = false;
  bool operator==(const ShownItem&) const = default;
};

struct ShownTray {
  std::string id;
  std::string title;
  std::string tooltip;
  bool menu_on_left_click = false;
  std::vector<fw::RgbaImage> icons;  // one per size, smallest first
  std::vector<ShownItem> menu;
  bool operator==(const ShownTray&) const = default;
};

inline void PrintTo(const ShownTray& t, std::ostream* os) {
  *os << "{id " << t.id << ", title '" << t.title << "', tooltip '" << t.tooltip << "', "
      << t.icons.size() << " icon sizes, menu [";
  for (const auto& item : t.menu) {
    *os << " (" << static_cast<int>(item.kind) << " '" << item.text << "' "
        << (item.enabled ? "on" : "off") << (item.checked ? " checked" : "") << ")";
  }
  *os << " ]}";
}

// Keeps what the backend reports, and on which thread.
class RecordingTrayHost final : public fw::TrayHost {
 public:
  void on_menu_item(const std::string& item_id) override {
    chosen.push_back(item_id);
    threads.push_back(std::this_thread::get_id());
  }
  std::vector<std::string> chosen;
  std::vector<std::thread::id> threads;
};

inline fw::RgbaImage square(uint32_t side, uint8_t shade) {
  fw::RgbaImage image{side, side, {}};
  for (uint32_t i = 0; i < side * side; ++i) {
    // Every channel differs, so a swapped channel shows.
    image.rgba.insert(image.rgba.end(), {shade, uint8_t(shade + 1), uint8_t(shade + 2), 200});
  }
  return image;
}

inline fw::MenuItem plain_item(std::string id, std::string text, bool enabled = true) {
  return {fw::MenuItem::Kind::kNormal, std::move(id), std::move(text), enabled, false};
}
inline fw::MenuItem check_item(std::string id, std::string text, bool checked) {
  return {fw::MenuItem::Kind::kCheck, std::move(id), std::move(text), true, checked};
}
inline fw::MenuItem separator() {
  return {fw::MenuItem::Kind::kSeparator, "", "", true, false};
}

inline std::vector<ShownItem> as_shown(const fw::Menu& menu) {
  std::vector<ShownItem> shown;
  for (const auto& item : menu.items) {
    const bool is_separator = item.kind == fw::MenuItem::Kind::kSeparator;
    shown.push_back({item.kind, is_separator ? "" : item.text, item.enabled,
                     item.kind == fw::MenuItem::Kind::kCheck && item.checked});
  }
  return shown;
}

// A task's mirror, with every kind of entry and a label with an underscore in it.
inline fw::Menu task_menu() {
  return {{plain_item("presence-now", "Now: Write_report \u00b7 caf\u00e9", false),
           plain_item("presence-done", "Mark done"), separator(),
           check_item("toggle-pill", "Hide Now pill", true),
           check_item("autostart", "Start at sign-in", false),
           plain_item("quit", "Quit Harrowmint")}};
}

template <class Env>
class TrayContract : public ::testing::Test {
 protected:
  static fw::TrayConfig config() {
    fw::TrayConfig c;
    c.id = "contract-tray";
    c.icon = square(4, 10);
    c.icon_sizes = {square(8, 70), square(2, 40)};
    c.tooltip = "Now: Write report \u00b7 stops 5:30 pm";
    c.title = "Write report";
    c.menu = task_menu();
    c.menu_on_left_click = true;
    return c;
  }
  static ShownTray as_shown(const fw::TrayConfig& c) {
    return {c.id,
            c.title,
            c.tooltip,
            c.menu_on_left_click,
            {square(2, 40), square(4, 10), square(8, 70)},
            contract::as_shown(c.menu)};
  }

  std::unique_ptr<fw::TrayBackend> create(const fw::TrayConfig& c = config()) {
    auto made = env.create(c, host);
    EXPECT_TRUE(made.ok()) << made.error().text();
    env.settle();
    return made ? std::move(made).value() : nullptr;
  }

  Env env;
  RecordingTrayHost host;
};

TYPED_TEST_SUITE_P(TrayContract);

TYPED_TEST_P(TrayContract, HostShowsWhatTheIconWasBuiltWith) {
  auto tray = this->create();
  ASSERT_TRUE(tray);
  EXPECT_EQ(this->env.shown(), std::optional(TestFixture::as_shown(TestFixture::config())));
}

struct TrayChange {
  const char* name;
  std::function<fw::Result<void>(fw::TrayBackend&)> apply;
  std::function<void(ShownTray&)> expect;
};

// Applied one after another to one icon: each shows at once, and nothing else changes.
inline const TrayChange kTrayChanges[] = {
    {"Title", [](auto& t) { return t.set_title("Call back \u2713"); },
     [](auto& s) { s.title = "Call back \u2713"; }},
    {"EmptyTitle", [](auto& t) { return t.set_title(""); }, [](auto& s) { s.title = ""; }},
    {"Tooltip", [](auto& t) { return t.set_tooltip("Harrowmint"); },
     [](auto& s) { s.tooltip = "Harrowmint"; }},
    {"IconReplacesEverySize", [](auto& t) { return t.set_icon(square(3, 120)); },
     [](auto& s) { s.icons = {square(3, 120)}; }},
    {"MenuTextsAndChecks",
     [](auto& t) {
       fw::Menu m = task_menu();
       m.items[0].text = "Now: Call back";
       m.items[3] = check_item("toggle-pill", "Show Now pill", false);
       m.items[4].checked = true;
       m.items[5].enabled = false;
       return t.set_menu(m);
     },
     [](auto& s) {
       s.menu[0].text = "Now: Call back";
       s.menu[3] = {fw::MenuItem::Kind::kCheck, "Show Now pill", true, false};
       s.menu[4].checked = true;
       s.menu[5].enabled = false;
     }},
    {"MenuWithOtherItems",
     [](auto& t) {
       return t.set_menu({{plain_item("presence-undo", "Undo: Write report"),
                           check_item("toggle-pill", "Show Now pill", false),
                           plain_item("open", "Open Harrowmint")}});
     },
     [](auto& s) {
       s.menu = {{fw::MenuItem::Kind::kNormal, "Undo: Write report", true, false},
                 {fw::MenuItem::Kind::kCheck, "Show Now pill", true, false},
                 {fw::MenuItem::Kind::kNormal, "Open Harrowmint", true, false}};
     }},
    {"EmptyMenu", [](auto& t) { return t.set_menu({}); }, [](auto& s) { s.menu.clear(); }},
};

TYPED_TEST_P(TrayContract, ReplacedTextsIconAndMenuShowAtOnce) {
  auto tray = this->create();
  ASSERT_TRUE(tray);
  ShownTray expected = TestFixture::as_shown(TestFixture::config());
  for (const TrayChange& change : kTrayChanges) {
    SCOPED_TRACE(change.name);
    auto applied = change.apply(*tray);
    ASSERT_TRUE(applied.ok()) << applied.error().text();
    change.expect(expected);
    this->env.settle();
    EXPECT_EQ(this->env.shown(), std::optional(expected));
  }
}

struct ClickRow {
  const char* name;
  size_t index;                       // into task_menu(), or the replaced menu for `after_replace`
  std::optional<std::string> chosen;  // what the program hears
  bool after_replace = false;
};

inline const ClickRow kClicks[] = {
    {"Item", 1, "presence-done"},
    {"CheckItem", 3, "toggle-pill"},
    {"LastItem", 5, "quit"},
    {"DisabledItem", 0, std::nullopt},
    {"Separator", 2, std::nullopt},
    // The entry at a place the old menu had another item: the new item's id.
    {"ItemOfTheReplacedMenu", 0, "presence-undo", true},
};

// A click is reported once, by the item's id, on the main thread; a click on an entry that
// cannot be chosen is not reported at all.
TYPED_TEST_P(TrayContract, ClickedItemIsReportedOnceByItsId) {
  for (const ClickRow& row : kClicks) {
    SCOPED_TRACE(row.name);
    this->host.chosen.clear();
    this->host.threads.clear();
    auto tray = this->create();
    ASSERT_TRUE(tray);
    if (row.after_replace) {
      ASSERT_TRUE(tray->set_menu({{plain_item("presence-undo", "Undo: Write report"),
                                   plain_item("quit", "Quit Harrowmint")}})
                      .ok());
      this->env.settle();
    }
    this->env.click(row.index);
    this->env.settle();
    const auto expected =
        row.chosen ? std::vector<std::string>{*row.chosen} : std::vector<std::string>{};
    EXPECT_EQ(this->host.chosen, expected);
    for (const auto& thread : this->host.threads)
      EXPECT_EQ(thread, std::this_thread::get_id());
  }
}

// A desktop without a tray host (yet) still gets the icon: it is built, and shows once a host
// starts, also a host that comes back after going away.
TYPED_TEST_P(TrayContract, IconShowsWheneverAHostStarts) {
  this->env.stop_host();
  auto tray = this->create();
  ASSERT_TRUE(tray);
  EXPECT_EQ(this->env.shown(), std::nullopt);
  ASSERT_TRUE(tray->set_title("Set while no host ran").ok());
  this->env.start_host();
  this->env.settle();
  auto expected = TestFixture::as_shown(TestFixture::config());
  expected.title = "Set while no host ran";
  EXPECT_EQ(this->env.shown(), std::optional(expected));

  this->env.stop_host();
  this->env.settle();
  EXPECT_EQ(this->env.shown(), std::nullopt);
  this->env.start_host();
  this->env.settle();
  EXPECT_EQ(this->env.shown(), std::optional(expected));
}

// Pixels that do not fill the stated size are an error, not a garbled icon.
TYPED_TEST_P(TrayContract, IconWithTooFewPixelsIsRefused) {
  fw::RgbaImage short_icon = square(4, 10);
  short_icon.rgba.erase(short_icon.rgba.end() - 4, short_icon.rgba.end());
  auto config = TestFixture::config();
  config.icon_sizes.push_back(short_icon);
  auto refused = this->env.create(config, this->host);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, fw::errc::kInvalidArgument);

  auto tray = this->create();
  ASSERT_TRUE(tray);
  auto set = tray->set_icon(short_icon);
  ASSERT_FALSE(set.ok());
  EXPECT_EQ(set.error().code, fw::errc::kInvalidArgument);
  this->env.settle();
  EXPECT_EQ(this->env.shown(), std::optional(TestFixture::as_shown(TestFixture::config())));
}

REGISTER_TYPED_TEST_SUITE_P(TrayContract, HostShowsWhatTheIconWasBuiltWith,
                            ReplacedTextsIconAndMenuShowAtOnce, ClickedItemIsReportedOnceByItsId,
                            IconShowsWheneverAHostStarts, IconWithTooFewPixelsIsRefused);

}  // namespace hm::contract
