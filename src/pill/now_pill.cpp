#include "pill/now_pill.h"

#include <chrono>
#include <optional>
#include <utility>

#include "framework/weak_app.h"
#include "framework/window_config.h"
#include "main/current_task.h"
#include "main/desktop_prefs.h"
#include "main/page_revival.h"
#include "main/tray_menu.h"
#include "pill/pill_placement.h"

namespace hm {

std::atomic<uint64_t> PILL_MOVE_SEQ{0};

namespace {

constexpr std::chrono::milliseconds kSaveDelay{500};

fw::WindowConfig pill_window_config() {
  fw::WindowConfig config;
  config.label = kPillLabel;
  config.url = fw::WebviewUrl::app("pill.html");
  config.title = "Harrowmint \u2014 Now";
  config.inner_size = {300, 48};
  config.skip_taskbar = true;
  config.resizable = false;
  config.visible = false;
  config.decorations = false;
  config.always_on_top = true;
  config.focus = false;  // the pill never takes the focus from the application in front
  return config;
}

void place_new_pill(fw::App& app, fw::Window& pill, const DesktopPrefs& prefs) {
  if (prefs.pill_x && prefs.pill_y) {
    // Applied as stored, even when no monitor shows that point any more. A point the display
    // cannot address at all is refused, and the pill goes where a new one goes.
    auto placed = pill.set_position({*prefs.pill_x, *prefs.pill_y});
    if (placed) return;
    fw::drop_error(placed, "the default place stands in for a position the display refuses");
  }
  auto primary = app.primary_monitor();
  if (!primary || !primary.value()) return;  // the framework's placement stands
  fw::drop_error(pill.set_position(default_pill_position(*primary.value())),
                 "the pill stays where the window manager put it");
}

// A poisoned lock records nothing: the move still counts, and its delayed save finds nothing.
void store_pending_position(PillPosition position) {
  auto held = PILL_POS.lock();
  if (!held.poisoned()) *held = position;
}

std::optional<PillPosition> take_pending_position() {
  auto held = PILL_POS.lock();
  if (held.poisoned()) return std::nullopt;
  return std::exchange(*held, std::nullopt);
}

void refresh_tray_now(fw::App& app) {
  fw::drop_error(refresh_tray(app, get_presence(app)), "the tray keeps its old menu");
}

}  // namespace

fw::Result<fw::Window> ensure_pill_window(fw::App& app) {
  if (auto existing = app.get_window(kPillLabel)) return *existing;
  const DesktopPrefs prefs = load_prefs(app);
  auto built = app.create_window(pill_window_config());
  if (!built) return built.error();
  fw::Window pill = std::move(built).value();
  place_new_pill(app, pill, prefs);
  revive_page_after_process_failure(pill);
  // The handler holds the window and the application weakly: they own its handlers.
  std::weak_ptr<fw::WindowCore> weak = pill.core();
  const fw::WeakApp weak_app(app);
  pill.on_window_event([weak_app, weak](fw::WindowEvent& event) {
    auto live_app = weak_app.lock();
    auto core = weak.lock();
    if (!live_app || !core) return;
    fw::Window window(core);
    on_pill_window_event(*live_app, window, event);
  });
  return pill;
}

void restore_pill_at_startup(fw::App& app) {
  if (!load_prefs(app).pill_visible) return;
  auto pill = ensure_pill_window(app);
  if (!pill) {
    fw::drop_error(pill, "the pill stays hidden this run");
    return;
  }
  // The page asks for the current task itself when it starts.
  fw::drop_error(pill.value().show(), "the tray can show the pill again");
}

void push_presence_to_pill(fw::App& app) {
  // Nothing is sent before the pill exists; its page asks for the task when it starts.
  if (!app.get_window(kPillLabel)) return;
  fw::drop_error(app.emit("presence-changed", serialize_presence(get_presence(app))),
                 "the next change or the page's own request brings the pill up to date");
}

void toggle_pill(fw::App& app) {
  if (load_prefs(app).pill_visible) {
    persist_pill_position(app);
    update_prefs(app, prefs_change::SetPillVisible{false});
    if (auto pill = app.get_window(kPillLabel)) {
      fw::drop_error(pill->hide(), "the tray can hide the pill again");
    }
  } else {
    update_prefs(app, prefs_change::SetPillVisible{true});
    auto pill = ensure_pill_window(app);
    if (pill) {
      fw::drop_error(pill.value().show(), "the tray can show the pill again");
      push_presence_to_pill(app);
    } else {
      // The preference stays true, so the next toggle takes the hide branch.
      fw::drop_error(pill, "the next toggle records the pill as hidden");
    }
  }
  refresh_tray_now(app);
}

void persist_pill_position(fw::App& app) {
  std::optional<PillPosition> taken = take_pending_position();
  if (!taken) return;
  update_prefs(app, prefs_change::WritePillPosition{*taken});
}

void save_pill_position_later(fw::App& app, uint64_t n) {
  fw::App handle = app;
  app.runtime().spawn([handle, n]() mutable {
    if (!handle.runtime().sleep_for(kSaveDelay)) return;
    if (PILL_MOVE_SEQ.load() != n) return;  // a later move has its own delayed save
    persist_pill_position(handle);
  });
}

void on_pill_window_event(fw::App& app, fw::Window& pill, fw::WindowEvent& event) {
  using Kind = fw::WindowEvent::Kind;
  switch (event.kind) {
    case Kind::kMoved: {
      store_pending_position({event.position.x, event.position.y});
      const uint64_t n = PILL_MOVE_SEQ.fetch_add(1) + 1;
      save_pill_position_later(app, n);
      break;
    }
    case Kind::kCloseRequested:
      event.prevent_close();
      persist_pill_position(app);
      fw::drop_error(pill.hide(), "the pill stays shown; the tray can hide it");
      update_prefs(app, prefs_change::HidePillOnClose{});
      refresh_tray_now(app);
      break;
    case Kind::kDestroyed:
      persist_pill_position(app);
      break;
    case Kind::kFocused:
    case Kind::kResized:
    case Kind::kScaleFactorChanged:
    case Kind::kThemeChanged:
      break;
  }
}

}  // namespace hm
