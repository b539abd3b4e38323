#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>

#include "framework/facilities/clipboard.h"
#include "platform/gtk/gobject_ref.h"
#include "platform/gtk/x11_selection_reader.h"

namespace hm::gtk {

// The CLIPBOARD selection's UTF-8 text through GtkClipboard. Main thread only.
//
// Another program's text is read on a connection of our own (X11SelectionReader) rather than with
// GTK's wait calls: those run a nested main loop, in which a second grab could start (a shortcut
// pressed again, a command) in the middle of the first. A read of another program's text ends
// within one second, all formats and parts included, or fails.
//
// GTK's text calls stop at a NUL byte, so the text we write is served by ourselves, with its
// length, and while we still own the selection a read answers our own bytes: a text written here
// reads back exactly, NUL bytes included. The selection is owned through an object of this
// facility, so the text it wrote leaves the clipboard when the facility is destroyed.
class GtkSystemClipboard final : public fw::ClipboardBackend {
 public:
  // Fails when no display is open.
  static fw::Result<std::unique_ptr<GtkSystemClipboard>> create();
  ~GtkSystemClipboard() override;

  GtkSystemClipboard(const GtkSystemClipboard&) = delete;
  GtkSystemClipboard& operator=(const GtkSystemClipboard&) = delete;

  fw::Result<std::optional<std::string>> read_text() override;
  fw::Result<void> write_text(const std::string& text) override;
  // Leaves the selection without an owner, whoever held it.
  fw::Result<void> clear() override;

 private:
  GtkSystemClipboard(GtkClipboard* clipboard, GObjectRef<GObject> owner,
                     std::unique_ptr<X11SelectionReader> reader);
  bool owns_selection() const;
  // True when the server names a window of this process as the owner (GTK answers without
  // waiting), not a window of another program that GDK merely knows. X11 only.
  bool owned_in_process() const;
  fw::Result<std::optional<std::string>> read_in_process();
  fw::Result<std::optional<std::string>> read_from_other_program();
  // Our text while we own the selection; nullptr otherwise.
  static const std::string* offered_text(GObject* owner);
  static void serve(GtkClipboard* clipboard, GtkSelectionData* data, guint info, gpointer owner);
  static void forget(GtkClipboard* clipboard, gpointer owner);

  GtkClipboard* clipboard_;  // GTK's, lives as long as the display
  GObjectRef<GObject> owner_;
  std::unique_ptr<X11SelectionReader> reader_;  // null off X11: GTK's wait calls are used
};

}  // namespace hm::gtk
