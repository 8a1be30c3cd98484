// Template dialogs on a virtual display: the close box sends the command 2 like Escape, and the
// procedure's own ending is the result. Relies on Xvfb and GTK's window close.
#include "kit/app/dialog.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "tests/support/xvfb.h"

namespace {

using namespace kit::app;

int commands[3];

bool countingProc(Dialog& dialog, DialogMessage message, int id) {
  if (message != kDialogCommand) return false;
  ++commands[id];
  endDialog(dialog, id == 2 ? 22 : 11);
  return true;
}

// Closes every visible top-level window as its close box would.
gboolean closeWindows(gpointer) {
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next)
    if (gtk_widget_get_visible(GTK_WIDGET(w->data))) gtk_window_close(GTK_WINDOW(w->data));
  g_list_free(windows);
  return G_SOURCE_REMOVE;
}

TEST(DialogTest, CloseBoxSendsTheCommandTwo) {
  ASSERT_TRUE(testsupport::useVirtualDisplay());
  const DialogTemplate layout{
      "closing",
      100,
      40,
      {{1, kDefaultButton, "Go", 4, 4, 40, 14}, {2, kPushButton, "Stop", 50, 4, 40, 14}}};
  g_timeout_add(300, closeWindows, nullptr);
  EXPECT_EQ(runModalDialog(layout, countingProc), 22);
  EXPECT_EQ(commands[1], 0);
  EXPECT_EQ(commands[2], 1);
}

}  // namespace
