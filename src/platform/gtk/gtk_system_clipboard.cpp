#include "platform/gtk/gtk_system_clipboard.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <chrono>

#include "platform/gtk/utf8_text.h"
#include "platform/gtk/x11_own_window.h"

namespace hm::gtk {
namespace {

// One read from another program, every format tried and every part of a large text included,
// ends by then or fails. An idle owner answers within a few milliseconds and sends a text of
// megabytes in parts within a few hundred; the bound leaves room for a busy one without letting
// an owner that stalls or trickles hold the event loop for long.
constexpr std::chrono::milliseconds kReadBound{1000};

// Key of the offered text on the owner object.
constexpr const char* kTextKey = "hm-clipboard-text";

enum TargetInfo : guint { kUtf8String, kTextPlainUtf8, kLatin1String, kText };

const GtkTargetEntry kTargets[] = {
    {const_cast<gchar*>("UTF8_STRING"), 0, kUtf8String},
    {const_cast<gchar*>("text/plain;charset=utf-8"), 0, kTextPlainUtf8},
    {const_cast<gchar*>("STRING"), 0, kLatin1String},
    {const_cast<gchar*>("TEXT"), 0, kText},
};

fw::Error clipboard_error(std::string message) {
  return fw::Error::make(fw::errc::kPlatform, std::move(message));
}

void set_bytes(GtkSelectionData* data, GdkAtom type, const char* bytes, size_t size) {
  gtk_selection_data_set(data, type, 8, reinterpret_cast<const guchar*>(bytes),
                         static_cast<gint>(size));
}

}  // namespace

fw::Result<std::unique_ptr<GtkSystemClipboard>> GtkSystemClipboard::create() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return clipboard_error("the clipboard needs an open display");
  GtkClipboard* clipboard = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
  if (clipboard == nullptr) return clipboard_error("GTK has no clipboard for the display");
  std::unique_ptr<X11SelectionReader> reader;
  if (GDK_IS_X11_DISPLAY(display)) {
    auto opened = X11SelectionReader::open(gdk_display_get_name(display));
    if (!opened) return opened.error();
    reader = std::move(opened).value();
  }
  auto owner =
      GObjectRef<GObject>::adopt(static_cast<GObject*>(g_object_new(G_TYPE_OBJECT, nullptr)));
  return std::unique_ptr<GtkSystemClipboard>(
      new GtkSystemClipboard(clipboard, std::move(owner), std::move(reader)));
}

GtkSystemClipboard::GtkSystemClipboard(GtkClipboard* clipboard, GObjectRef<GObject> owner,
                                       std::unique_ptr<X11SelectionReader> reader)
    : clipboard_(clipboard), owner_(std::move(owner)), reader_(std::move(reader)) {}

// Dropping the owner object makes GTK give up a selection it still holds for us.
GtkSystemClipboard::~GtkSystemClipboard() = default;

bool GtkSystemClipboard::owns_selection() const {
  return gtk_clipboard_get_owner(clipboard_) == owner_.get();
}

bool GtkSystemClipboard::owned_in_process() const {
  GdkDisplay* display = gtk_clipboard_get_display(clipboard_);
  const Window owner = XGetSelectionOwner(
      GDK_DISPLAY_XDISPLAY(display), gdk_x11_get_xatom_by_name_for_display(display, "CLIPBOARD"));
  return owner != None && is_own_x11_window(display, owner);
}

const std::string* GtkSystemClipboard::offered_text(GObject* owner) {
  return static_cast<const std::string*>(g_object_get_data(owner, kTextKey));
}

void GtkSystemClipboard::serve(GtkClipboard* /*clipboard*/, GtkSelectionData* data, guint info,
                               gpointer owner) {
  const std::string* text = offered_text(static_cast<GObject*>(owner));
  if (text == nullptr) return;  // an unanswered request: the reader sees no text
  if (info == kLatin1String) {
    // STRING is Latin-1; characters outside it become "?".
    gsize size = 0;
    gchar* latin1 = g_convert_with_fallback(text->data(), static_cast<gssize>(text->size()),
                                            "ISO-8859-1", "UTF-8", "?", nullptr, &size, nullptr);
    if (latin1 == nullptr) return;
    set_bytes(data, gdk_atom_intern_static_string("STRING"), latin1, size);
    g_free(latin1);
    return;
  }
  const GdkAtom type = info == kTextPlainUtf8
                           ? gdk_atom_intern_static_string("text/plain;charset=utf-8")
                           : gdk_atom_intern_static_string("UTF8_STRING");
  set_bytes(data, type, text->data(), text->size());
}

void GtkSystemClipboard::forget(GtkClipboard* /*clipboard*/, gpointer owner) {
  g_object_set_data(static_cast<GObject*>(owner), kTextKey, nullptr);
}

fw::Result<std::optional<std::string>> GtkSystemClipboard::read_text() {
  // GTK learns that another program took the clipboard only when its main loop runs, which a
  // grab holds: the server says who owns it now.
  if (reader_ && !owned_in_process()) return read_from_other_program();
  if (owns_selection()) {
    if (const std::string* own = offered_text(owner_.get())) return std::optional(*own);
  }
  return read_in_process();
}

fw::Result<std::optional<std::string>> GtkSystemClipboard::read_from_other_program() {
  return reader_->read_text("CLIPBOARD", std::chrono::steady_clock::now() + kReadBound);
}

// Another part of this process holds the clipboard (a web view's copy): GTK answers it at once.
fw::Result<std::optional<std::string>> GtkSystemClipboard::read_in_process() {
  if (GtkSelectionData* data = gtk_clipboard_wait_for_contents(
          clipboard_, gdk_atom_intern_static_string("UTF8_STRING"))) {
    const gint length = gtk_selection_data_get_length(data);
    std::optional<std::string> text;
    if (length >= 0 && gtk_selection_data_get_format(data) == 8) {
      const auto* bytes = reinterpret_cast<const char*>(gtk_selection_data_get_data(data));
      text.emplace(bytes != nullptr ? bytes : "", bytes != nullptr ? length : 0);
    }
    gtk_selection_data_free(data);
    if (text) {
      if (!is_utf8(*text)) return clipboard_error("the clipboard's text is not valid UTF-8");
      return text;
    }
  }
  // Other text forms, converted by GTK (up to a NUL byte).
  gchar* converted = gtk_clipboard_wait_for_text(clipboard_);
  if (converted == nullptr) return std::optional<std::string>();
  std::string text(converted);
  g_free(converted);
  return std::optional(std::move(text));
}

fw::Result<void> GtkSystemClipboard::write_text(const std::string& text) {
  if (!is_utf8(text)) {
    return fw::Error::make(fw::errc::kInvalidArgument, "the text is not valid UTF-8");
  }
  if (!gtk_clipboard_set_with_owner(clipboard_, kTargets, G_N_ELEMENTS(kTargets),
                                    &GtkSystemClipboard::serve, &GtkSystemClipboard::forget,
                                    owner_.get())) {
    return clipboard_error("cannot take the clipboard");
  }
  g_object_set_data_full(owner_.get(), kTextKey, new std::string(text),
                         [](gpointer p) { delete static_cast<std::string*>(p); });
  return fw::ok();
}

fw::Result<void> GtkSystemClipboard::clear() {
  // GTK lets go only of a selection it holds, so it is taken first; then nobody owns it.
  if (auto taken = write_text(""); !taken) return taken;
  gtk_clipboard_clear(clipboard_);
  forget(clipboard_, owner_.get());
  return fw::ok();
}

}  // namespace hm::gtk
