// The message box: console line first, then the GTK dialog when a display can be opened.
// Relies on GTK 3 through the shared display check.
#include "kit/message_box.h"

#include <gtk/gtk.h>

#include <utility>

#include "kit/console.h"
#include "kit/gtk_display.h"

namespace kit {

void showMessageBox(const std::string& text, const std::string& caption) {
  console() << caption << ": " << text << std::endl;
  showMessageDialog(text, caption);
}

namespace {

constexpr unsigned kCloseCheckMilliseconds = 50;

// Once the box is on the screen it takes the keyboard: without a window manager (a bare X
// server), and next to a full-screen window, nothing else gives it the focus.
gboolean takeFocus(GtkWidget* dialog, GdkEvent*, gpointer) {
  gtk_window_present(GTK_WINDOW(dialog));
  return FALSE;
}

gboolean closeIfAsked(gpointer data) {
  auto* closing = static_cast<std::pair<GtkDialog*, const std::function<bool()>*>*>(data);
  if ((*closing->second)()) gtk_dialog_response(closing->first, GTK_RESPONSE_OK);
  return G_SOURCE_CONTINUE;
}

}  // namespace

void showMessageDialog(const std::string& text, const std::string& caption,
                       const std::function<bool()>& closeWhen) {
  if (!gtkDisplayAvailable()) return;
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
                                             GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  g_signal_connect(dialog, "map-event", G_CALLBACK(takeFocus), nullptr);
  std::pair<GtkDialog*, const std::function<bool()>*> closing{GTK_DIALOG(dialog), &closeWhen};
  const guint check =
      closeWhen ? g_timeout_add(kCloseCheckMilliseconds, closeIfAsked, &closing) : 0;
  gtk_dialog_run(GTK_DIALOG(dialog));
  if (check) g_source_remove(check);
  gtk_widget_destroy(dialog);
  // Let GTK take the closed dialog off the screen before the program goes on or quits.
  while (gtk_events_pending()) gtk_main_iteration();
}

}  // namespace kit
