// The message box: console line first, then the GTK dialog when a display can be opened.
// Relies on GTK 3 (gtk_init_check, so that a missing display is an answer, not an abort).
#include "kit/message_box.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>

#include "kit/console.h"

namespace kit {

namespace {

bool runsHeadless() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

bool displayAvailable() {
  static const bool available = !runsHeadless() && gtk_init_check(nullptr, nullptr);
  return available;
}

}  // namespace

void showMessageBox(const std::string& text, const std::string& caption) {
  console() << caption << ": " << text << std::endl;
  if (!displayAvailable()) return;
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
