#include "main/sign_in_offer.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "framework/plugins/autostart_plugin.h"
#include "framework/plugins/dialog_plugin.h"
#include "main/current_task.h"
#include "main/desktop_prefs.h"
#include "main/tray_menu.h"

namespace hm {

void ask_autostart_once(fw::App& app) {
  // The preferences file's folder; unknown means no offer in this run.
  const auto prefs_file = prefs_path(app);
  if (!prefs_file) return;
  const std::filesystem::path dir = prefs_file->parent_path();

  if (load_prefs(app).autostart_asked) return;

  // Anything at all at the marker's path counts, a directory or a dangling link included.
  std::error_code ec;
  const std::filesystem::path marker = dir / kAutostartMarker;
  if (std::filesystem::symlink_status(marker, ec).type() != std::filesystem::file_type::not_found &&
      !ec) {
    update_prefs(app, prefs_change::RecordAutostartAsked{});
    return;
  }

  std::filesystem::create_directories(dir, ec);
  if (ec) return;  // no marker, no preference, no question; the next run tries again

  // Both records come before the question: the offer counts as made even if it is never answered.
  {
    std::ofstream out(marker, std::ios::binary | std::ios::trunc);
    out << '1';
    // A marker that cannot be written is dropped: the preference still records the offer.
  }
  update_prefs(app, prefs_change::RecordAutostartAsked{});

  fw::ask_yes_no(
      app,
      fw::YesNoQuestion{"Harrowmint", "Start Harrowmint when you sign in?", fw::MessageKind::kInfo},
      [app](bool yes) mutable { on_autostart_answer(app, yes); });
}

void on_autostart_answer(fw::App& app, bool yes) {
  if (!yes) return;  // start at sign-in is left as it is
  if (auto* manager = app.try_state<fw::AutostartFacility>()) {
    if (auto backend = manager->get()) {
      fw::drop_error((*backend)->enable(), "the rebuilt tray shows the entry as it really is");
    }
  }
  fw::drop_error(refresh_tray(app, get_presence(app)), "the tray keeps its last menu");
}

}  // namespace hm
