#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>

#include "framework/facilities/clipboard.h"
#include "platform/gtk/gobject_ref.h"

namespace hm::gtk {

// The CLIPBOARD selection's UTF-8 text through GtkClipboard. Main thread only; a read of another
// program's text runs a nested main loop until that program answers.
//
// GTK's text calls stop at a NUL byte, so the text we write is served by ourselves, with its
// length, and while we still own the selection a read answers our own bytes: a text written here
// reads back exactly, NUL bytes included. The selection is owned through an object of this
// facility, so the text it wrote leaves the clipboard when the facility is destroyed.
class GtkClipboardFacility final : public fw::Clipboard {
 public:
  // Fails when no display is open.
  static fw::Result<std::unique_ptr<GtkClipboardFacility>> create();
  ~GtkClipboardFacility() override;

  GtkClipboardFacility(const GtkClipboardFacility&) = delete;
  GtkClipboardFacility& operator=(const GtkClipboardFacility&) = delete;

  fw::Result<std::optional<std::string>> read_text() override;
  fw::Result<void> write_text(const std::string& text) override;
  // Leaves the selection without an owner, whoever held it.
  fw::Result<void> clear() override;

 private:
  GtkClipboardFacility(GtkClipboard* clipboard, GObjectRef<GObject> owner);
  bool owns_selection() const;
  // Our text while we own the selection; nullptr otherwise.
  static const std::string* offered_text(GObject* owner);
  static void serve(GtkClipboard* clipboard, GtkSelectionData* data, guint info, gpointer owner);
  static void forget(GtkClipboard* clipboard, gpointer owner);

  GtkClipboard* clipboard_;  // GTK's, lives as long as the display
  GObjectRef<GObject> owner_;
};

}  // namespace hm::gtk
