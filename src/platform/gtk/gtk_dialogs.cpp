#include "platform/gtk/gtk_dialogs.h"

#include <gtk/gtk.h>

#include <memory>
#include <utility>

namespace hm::gtk {
namespace {

const char* standard_icon(fw::MessageKind kind) {
  switch (kind) {
    case fw::MessageKind::kWarning:
      return "dialog-warning";
    case fw::MessageKind::kError:
      return "dialog-error";
    case fw::MessageKind::kInfo:
      break;
  }
  return "dialog-question";
}

// The program's own icon, since the question has no owner window to tell whose it is; the
// standard icon of its kind when the program has none.
GtkWidget* question_image(fw::MessageKind kind) {
  constexpr int kSide = 48;
  GList* icons = gtk_window_get_default_icon_list();  // the list is ours, the icons are not
  GdkPixbuf* best = nullptr;
  for (GList* l = icons; l != nullptr; l = l->next) {
    auto* icon = static_cast<GdkPixbuf*>(l->data);
    const int side = gdk_pixbuf_get_width(icon);
    const int best_side = best != nullptr ? gdk_pixbuf_get_width(best) : 0;
    if (best == nullptr ||
        (best_side < kSide ? side > best_side : side >= kSide && side < best_side)) {
      best = icon;
    }
  }
  g_list_free(icons);
  if (best == nullptr)
    return gtk_image_new_from_icon_name(standard_icon(kind), GTK_ICON_SIZE_DIALOG);
  if (gdk_pixbuf_get_width(best) == kSide) return gtk_image_new_from_pixbuf(best);
  GdkPixbuf* scaled = gdk_pixbuf_scale_simple(best, kSide, kSide, GDK_INTERP_BILINEAR);
  GtkWidget* image = gtk_image_new_from_pixbuf(scaled);
  g_object_unref(scaled);
  return image;
}

void on_realize(GtkWidget* dialog, gpointer /*data*/) {
  // A question is answered, not put away or enlarged: the window manager offers moving and
  // closing only (closing answers no).
  gdk_window_set_functions(gtk_widget_get_window(dialog),
                           static_cast<GdkWMFunction>(GDK_FUNC_MOVE | GDK_FUNC_CLOSE));
}

// Owned by the dialog's signal connection: freed when the dialog goes, answered exactly once.
struct PendingAnswer {
  std::function<void(bool)> on_answer;
  bool answered = false;

  void answer(bool yes) {
    if (std::exchange(answered, true)) return;
    on_answer(yes);
  }
};

void on_response(GtkDialog* dialog, gint response, gpointer data) {
  // Yes is the only yes; No, Escape and the close button all come here as other responses.
  static_cast<PendingAnswer*>(data)->answer(response == GTK_RESPONSE_YES);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void free_pending(gpointer data, GClosure* /*closure*/) {
  auto* pending = static_cast<PendingAnswer*>(data);
  pending->answer(false);  // destroyed without a response
  delete pending;
}

void show_question(const fw::YesNoQuestion& question, std::function<void(bool)> on_answer) {
  GtkWidget* dialog = gtk_dialog_new();
  if (dialog == nullptr) {
    on_answer(false);
    return;
  }
  GtkWindow* window = GTK_WINDOW(dialog);
  gtk_window_set_title(window, question.title.c_str());
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_container_set_border_width(GTK_CONTAINER(dialog), 6);
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_No", GTK_RESPONSE_NO, "_Yes", GTK_RESPONSE_YES,
                         nullptr);

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 18);
  gtk_container_set_border_width(GTK_CONTAINER(row), 12);
  GtkWidget* image = question_image(question.kind);
  gtk_widget_set_valign(image, GTK_ALIGN_START);
  gtk_box_pack_start(GTK_BOX(row), image, FALSE, FALSE, 0);
  GtkWidget* label = gtk_label_new(question.message.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 50);
  gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
  gtk_box_pack_start(GTK_BOX(row), label, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), row, TRUE, TRUE, 0);
  gtk_widget_show_all(row);

  g_signal_connect_after(dialog, "realize", G_CALLBACK(on_realize), nullptr);
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_response),
                        new PendingAnswer{std::move(on_answer)}, free_pending, GConnectFlags{});
  gtk_window_present(window);
}

}  // namespace

fw::Result<void> GtkDialogs::ask_yes_no(const fw::YesNoQuestion& question,
                                        std::function<void(bool yes)> on_answer) {
  show_question(question, std::move(on_answer));
  return fw::ok();
}

}  // namespace hm::gtk
