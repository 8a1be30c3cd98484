// Template dialogs on GTK 3: a fixed layout scaled from dialog units, the template's focus chain,
// and the keys and close box turned into the commands a dialog procedure expects.
// Relies on GTK's main loop, run nested for as long as the dialog is open.
#include "kit/app/dialog.h"

#include <gtk/gtk.h>

#include <map>

#include "kit/gtk_display.h"

namespace kit::app {

class Dialog {
 public:
  GtkWidget* window = nullptr;
  std::map<int, GtkWidget*> controls;
  GtkWidget* defaultButton = nullptr;
  DialogProc procedure = nullptr;
  int result = -1;
  bool ended = false;
};

namespace {

// Dialog units to pixels for GTK's default font: a base unit of about 7 x 15 pixels, with room
// for GTK's larger widgets.
constexpr double kPixelsPerUnitX = 2.0;
constexpr double kPixelsPerUnitY = 2.25;

int pixelsX(int units) {
  return static_cast<int>(units * kPixelsPerUnitX + 0.5);
}
int pixelsY(int units) {
  return static_cast<int>(units * kPixelsPerUnitY + 0.5);
}

void sendCommand(Dialog& dialog, int id) {
  if (!dialog.ended) dialog.procedure(dialog, kDialogCommand, id);
}

void onClicked(GtkButton* button, gpointer data) {
  auto* dialog = static_cast<Dialog*>(data);
  sendCommand(*dialog, GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "control-id")));
}

gboolean onDelete(GtkWidget*, GdkEvent*, gpointer data) {
  sendCommand(*static_cast<Dialog*>(data), 2);
  return TRUE;  // the procedure decides whether the dialog ends
}

gboolean onKeyPress(GtkWidget* window, GdkEventKey* event, gpointer data) {
  auto* dialog = static_cast<Dialog*>(data);
  if (event->keyval == GDK_KEY_Escape) {
    sendCommand(*dialog, 2);
    return TRUE;
  }
  if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter) {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
    // A focused push button takes Enter itself; anywhere else Enter presses the default one.
    if (focus && GTK_IS_BUTTON(focus) && !GTK_IS_TOGGLE_BUTTON(focus)) return FALSE;
    if (dialog->defaultButton) gtk_button_clicked(GTK_BUTTON(dialog->defaultButton));
    return TRUE;
  }
  return FALSE;
}

GtkWidget* makeControl(Dialog& dialog, const DialogControl& control) {
  GtkWidget* widget = nullptr;
  switch (control.kind) {
    case kDefaultButton:
    case kPushButton:
      widget = gtk_button_new_with_label(control.text);
      g_signal_connect(widget, "clicked", G_CALLBACK(onClicked), &dialog);
      break;
    case kDropDownList:
      widget = gtk_combo_box_text_new();
      break;
    case kCheckBox:
      widget = gtk_check_button_new_with_label(control.text);
      break;
  }
  g_object_set_data(G_OBJECT(widget), "control-id", GINT_TO_POINTER(control.id));
  // A drop-down list's template height is that of its open list; closed it is one line high.
  const int height = control.kind == kDropDownList ? 14 : control.height;
  gtk_widget_set_size_request(widget, pixelsX(control.width), pixelsY(height));
  if (control.kind == kDefaultButton) {
    gtk_widget_set_can_default(widget, TRUE);
    dialog.defaultButton = widget;
  }
  return widget;
}

GtkWidget* control(Dialog& dialog, int id) {
  auto found = dialog.controls.find(id);
  return found == dialog.controls.end() ? nullptr : found->second;
}

}  // namespace

int runModalDialog(const DialogTemplate& layout, DialogProc procedure) {
  if (!gtkDisplayAvailable()) return -1;
  Dialog dialog;
  dialog.procedure = procedure;
  dialog.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(dialog.window);
  gtk_window_set_title(window, layout.caption);
  gtk_window_set_modal(window, TRUE);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);

  GtkWidget* fixed = gtk_fixed_new();
  gtk_widget_set_size_request(fixed, pixelsX(layout.width), pixelsY(layout.height));
  GList* focusChain = nullptr;
  for (const DialogControl& c : layout.controls) {
    GtkWidget* widget = makeControl(dialog, c);
    gtk_fixed_put(GTK_FIXED(fixed), widget, pixelsX(c.x), pixelsY(c.y));
    dialog.controls[c.id] = widget;
    focusChain = g_list_append(focusChain, widget);
  }
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_container_set_focus_chain(GTK_CONTAINER(fixed), focusChain);
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_list_free(focusChain);
  gtk_container_add(GTK_CONTAINER(window), fixed);
  g_signal_connect(window, "delete-event", G_CALLBACK(onDelete), &dialog);
  g_signal_connect(window, "key-press-event", G_CALLBACK(onKeyPress), &dialog);

  procedure(dialog, kDialogInit, 0);
  if (dialog.defaultButton) {
    gtk_widget_grab_default(dialog.defaultButton);
    gtk_widget_grab_focus(dialog.defaultButton);
  }
  gtk_widget_show_all(dialog.window);
  gtk_window_present(window);
  if (!dialog.ended) gtk_main();

  gtk_widget_destroy(dialog.window);
  // Let GTK take the closed dialog off the screen before a window of the program's own opens.
  while (gtk_events_pending()) gtk_main_iteration();
  return dialog.result;
}

void endDialog(Dialog& dialog, int result) {
  if (dialog.ended) return;
  dialog.ended = true;
  dialog.result = result;
  if (gtk_main_level() > 0) gtk_main_quit();
}

void clearList(Dialog& dialog, int id) {
  if (GtkWidget* list = control(dialog, id))
    gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(list));
}

void addListText(Dialog& dialog, int id, const std::string& text) {
  if (GtkWidget* list = control(dialog, id))
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(list), text.c_str());
}

void setListSelection(Dialog& dialog, int id, int index) {
  if (GtkWidget* list = control(dialog, id)) gtk_combo_box_set_active(GTK_COMBO_BOX(list), index);
}

int listSelection(Dialog& dialog, int id) {
  GtkWidget* list = control(dialog, id);
  return list ? gtk_combo_box_get_active(GTK_COMBO_BOX(list)) : -1;
}

void setChecked(Dialog& dialog, int id, bool checked) {
  if (GtkWidget* box = control(dialog, id))
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(box), checked);
}

bool isChecked(Dialog& dialog, int id) {
  GtkWidget* box = control(dialog, id);
  return box && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(box));
}

}  // namespace kit::app
