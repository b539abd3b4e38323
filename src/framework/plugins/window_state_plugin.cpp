#include "framework/plugins/window_state_plugin.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "framework/app.h"
#include "framework/file_replace.h"
#include "framework/plugins/window_state_file.h"
#include "framework/plugins/window_state_record.h"
#include "framework/window.h"

namespace hm::fw {

namespace {

// A window being tracked, which exists.
struct TrackedWindow {
  std::weak_ptr<WindowCore> core;
  WindowStateRecord record;
  // The normal geometry before the latest change, for a maximize whose new geometry was
  // reported before its state.
  PhysicalSize previous_size;
  PhysicalPosition previous_position;
};

// How far below a window's top edge its title bar is probed for the monitor check.
constexpr int64_t kTitleBarProbe = 16;

template <class T>
void take(Result<T> result, T& into, const char* why) {
  if (result) {
    into = *result;
  } else {
    drop_error(result, why);
  }
}

// Neither maximized, full-screen nor minimized: its geometry is the one to restore. A state
// that cannot be read counts as not normal, so a doubtful geometry is never recorded.
bool in_normal_state(Window& window) {
  auto minimized = window.is_minimized();
  auto maximized = window.is_maximized();
  auto fullscreen = window.is_fullscreen();
  return minimized && maximized && fullscreen && !*minimized && !*maximized && !*fullscreen;
}

// Brings `record` up to date with the window: every aspect it can read, and the geometry only
// while the window is in its normal state.
void refresh(Window& window, WindowStateRecord& record) {
  const char* why = "an aspect that cannot be read keeps its last known value";
  take(window.is_maximized(), record.maximized, why);
  take(window.is_fullscreen(), record.fullscreen, why);
  take(window.is_decorated(), record.decorated, why);
  take(window.is_visible(), record.visible, why);
  if (in_normal_state(window)) {
    take(window.inner_size(), record.size, why);
    take(window.outer_position(), record.position, why);
  }
}

// `refresh` for a tracked window. Some systems report a maximize's new geometry before the
// maximized state, so it was taken for a normal one; it is then the geometry the window has
// now, and the one before it is the geometry to restore.
void settle(Window& window, TrackedWindow& live) {
  refresh(window, live.record);
  WindowStateRecord& r = live.record;
  auto minimized = window.is_minimized();
  if (!minimized || *minimized || (!r.maximized && !r.fullscreen)) return;
  auto size = window.inner_size();
  auto position = window.outer_position();
  if (size && position && *size == r.size && *position == r.position) {
    r.size = live.previous_size;
    r.position = live.previous_position;
  }
}

// Whether the middle of the window's title bar lies on a monitor, so the user can reach it.
// The top-left corner alone is too strict: windows snapped to a screen edge sit a few pixels
// outside it.
bool title_bar_on_a_monitor(const std::vector<Monitor>& monitors, const WindowStateRecord& record) {
  const int64_t x = int64_t{record.position.x} + record.size.width / 2;
  const int64_t y =
      int64_t{record.position.y} + std::min<int64_t>(record.size.height / 2, kTitleBarProbe);
  return std::any_of(monitors.begin(), monitors.end(), [x, y](const Monitor& m) {
    const PhysicalRect& b = m.bounds;
    return x >= b.position.x && y >= b.position.y && x < int64_t{b.position.x} + b.size.width &&
           y < int64_t{b.position.y} + b.size.height;
  });
}

bool position_reachable(App& app, const WindowStateRecord& record) {
  auto monitors = app.available_monitors();
  if (!monitors) {
    drop_error(monitors, "without the monitor list a stored position might be off screen");
    return false;
  }
  return title_bar_on_a_monitor(*monitors, record);
}

// Applies `stored` to a window just built and returns what is now known of it.
WindowStateRecord restore(App& app, Window& window, const WindowStateRecord& stored) {
  WindowStateRecord now;
  refresh(window, now);

  if (now.decorated != stored.decorated) {
    auto set = window.set_decorations(stored.decorated);
    if (set) now.decorated = stored.decorated;
    drop_error(set, "the window keeps the decorations it was built with");
  }
  auto sized = window.set_inner_size(stored.size);
  if (sized) now.size = stored.size;
  drop_error(sized, "the window keeps the size it was built with");

  if (position_reachable(app, stored)) {
    auto moved = window.set_position(stored.position);
    if (moved) now.position = stored.position;
    drop_error(moved, "the window stays where it was built");
  } else {
    // The monitor it was on is gone: centre it, as it is built, at its restored size.
    drop_error(window.center(), "the window stays where it was built");
    take(window.outer_position(), now.position, "the position is read again at exit");
  }

  if (stored.maximized) {
    auto set = window.set_maximized(true);
    if (set) now.maximized = true;
    drop_error(set, "the window opens unmaximized");
  }
  if (stored.fullscreen) {
    auto set = window.set_fullscreen(true);
    if (set) now.fullscreen = true;
    drop_error(set, "the window opens windowed");
  }
  return now;
}

}  // namespace

struct WindowStatePlugin::Records {
  std::filesystem::path file;
  WindowStateMap saved;                       // from the file, plus windows destroyed since
  std::map<std::string, TrackedWindow> live;  // tracked windows that exist
};

WindowStatePlugin::WindowStatePlugin(std::vector<std::string> denylist)
    : denylist_(denylist.begin(), denylist.end()), records_(std::make_shared<Records>()) {}

WindowStatePlugin::~WindowStatePlugin() = default;

Result<void> WindowStatePlugin::setup(App& app) {
  records_->file = app.app_config_dir() / kFileName;
  // A run killed while it saved left its temporary file behind; nothing else clears it.
  remove_stale_temporary_files(records_->file);
  auto loaded = read_window_state_file(records_->file);
  if (!loaded) {
    drop_error(loaded, "an unusable window-state file counts as empty and is rewritten at exit");
    return ok();
  }
  records_->saved = std::move(loaded).value();
  for (const auto& label : denylist_)
    records_->saved.erase(label);
  return ok();
}

void WindowStatePlugin::on_window_created(App& app, Window& window) {
  const std::string label = window.label();
  if (denylist_.count(label) != 0) return;

  std::optional<WindowStateRecord> stored;
  if (auto it = records_->saved.find(label); it != records_->saved.end()) stored = it->second;

  WindowStateRecord now;
  if (stored) {
    now = restore(app, window, *stored);
  } else {
    refresh(window, now);
  }

  std::weak_ptr<WindowCore> weak = window.core();
  records_->live[label] = TrackedWindow{weak, now, now.size, now.position};
  window.on_window_event([records = records_, weak, label](WindowEvent& event) {
    auto core = weak.lock();
    auto it = records->live.find(label);
    // A later window of the same label has its own entry.
    if (!core || it == records->live.end() || it->second.core.lock() != core) return;
    Window window(core);
    TrackedWindow& live = it->second;
    WindowStateRecord& record = live.record;
    switch (event.kind) {
      case WindowEvent::Kind::kMoved:
        if (event.position != record.position && in_normal_state(window)) {
          live.previous_position = record.position;
          record.position = event.position;
        }
        break;
      case WindowEvent::Kind::kResized:
        if (event.size != record.size && event.size.width > 0 && event.size.height > 0 &&
            in_normal_state(window)) {
          live.previous_size = record.size;
          record.size = event.size;
        }
        break;
      case WindowEvent::Kind::kDestroyed:
        settle(window, live);
        records->saved[label] = record;
        records->live.erase(it);
        break;
      default:
        break;
    }
  });

  if (!stored || stored->visible) {
    auto shown = window.show();
    drop_error(shown, "the window stays as it was built");
    drop_error(window.set_focus(), "the window opens without the focus");
    if (shown) records_->live[label].record.visible = true;
  }
}

void WindowStatePlugin::on_exit(App& /*app*/) {
  Records& r = *records_;
  if (r.file.empty()) return;  // never set up
  for (auto& [label, live] : r.live) {
    if (auto core = live.core.lock()) {
      Window window(core);
      settle(window, live);
    }
    r.saved[label] = live.record;
  }
  for (const auto& label : denylist_)
    r.saved.erase(label);

  // Nothing to keep and no file to correct: leave the directory alone.
  std::error_code ec;
  if (r.saved.empty() && !std::filesystem::exists(r.file, ec)) return;
  drop_error(write_window_state_file(r.file, r.saved),
             "this run's window state is lost; the next start opens windows as they are built");
}

}  // namespace hm::fw
