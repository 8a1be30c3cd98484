// The message box: console line first, then the GTK dialog when a display can be opened.
// Relies on GTK 3 through the shared display check.
#include "kit/message_box.h"

#include <gtk/gtk.h>

#include "kit/console.h"
#include "kit/gtk_display.h"

namespace kit {

void showMessageBox(const std::string& text, const std::string& caption) {
  console() << caption << ": " << text << std::endl;
  showMessageDialog(text, caption);
}

void showMessageDialog(const std::string& text, const std::string& caption) {
  if (!gtkDisplayAvailable()) return;
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
                                             GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  // Let GTK take the closed dialog off the screen before the program goes on or quits.
  while (gtk_events_pending()) gtk_main_iteration();
}

}  // namespace kit
