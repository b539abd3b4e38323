#include "platform/gtk/gtk_dialogs.h"

#include <gtk/gtk.h>

#include <memory>
#include <utility>

#include "framework/main_thread.h"

namespace hm::gtk {
namespace {

GtkMessageType message_type(fw::MessageKind kind) {
  switch (kind) {
    case fw::MessageKind::kWarning:
      return GTK_MESSAGE_WARNING;
    case fw::MessageKind::kError:
      return GTK_MESSAGE_ERROR;
    case fw::MessageKind::kInfo:
      break;
  }
  return GTK_MESSAGE_INFO;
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
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_DESTROY_WITH_PARENT, message_type(question.kind),
                             GTK_BUTTONS_YES_NO, "%s", question.message.c_str());
  if (dialog == nullptr) {
    on_answer(false);
    return;
  }
  gtk_window_set_title(GTK_WINDOW(dialog), question.title.c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_response),
                        new PendingAnswer{std::move(on_answer)}, free_pending, GConnectFlags{});
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace

fw::Result<void> GtkDialogs::ask_yes_no(const fw::YesNoQuestion& question,
                                        std::function<void(bool yes)> on_answer) {
  fw::expect_main_thread(loop_, "DialogBackend::ask_yes_no");
  show_question(question, std::move(on_answer));
  return fw::ok();
}

}  // namespace hm::gtk
