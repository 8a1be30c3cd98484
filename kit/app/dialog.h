// Modal dialogs built from a template of controls and driven by a dialog procedure, as the
// start-up dialog needs them. Relies on GTK 3; without a display no dialog can be made.
//
//   const kit::app::DialogTemplate layout{"quon", 153, 63, {{1, kit::app::kDefaultButton, "Demo",
//                                         6, 39, 66, 18}, ...}};
//   int result = kit::app::runModalDialog(layout, procedure);   // what endDialog was given
//
// The procedure gets kDialogInit once the controls exist, then kDialogCommand with the control's
// id when a button is pressed; Escape and the close box send the command 2, Enter presses the
// focused push button or else the default button. Positions and sizes are in dialog units (a
// quarter of the font's mean width across, an eighth of its height down). runModalDialog gives
// -1 without a display, or when the program runs on SDL's headless drivers, where nobody could
// answer it.
#pragma once

#include <string>
#include <vector>

namespace kit::app {

enum DialogControlKind { kDefaultButton, kPushButton, kDropDownList, kCheckBox };

struct DialogControl {
  int id;
  DialogControlKind kind;
  const char* text;
  int x, y, width, height;
};

// The controls in template order, which is also the tab order.
struct DialogTemplate {
  const char* caption;
  int width, height;
  std::vector<DialogControl> controls;
};

class Dialog;
enum DialogMessage { kDialogInit, kDialogCommand };
// Returns true when it handled the message.
using DialogProc = bool (*)(Dialog& dialog, DialogMessage message, int id);

int runModalDialog(const DialogTemplate& layout, DialogProc procedure);
void endDialog(Dialog& dialog, int result);

// Drop-down lists: emptied, appended to, selected by index (-1 when nothing is).
void clearList(Dialog& dialog, int id);
void addListText(Dialog& dialog, int id, const std::string& text);
void setListSelection(Dialog& dialog, int id, int index);
int listSelection(Dialog& dialog, int id);
// Check boxes.
void setChecked(Dialog& dialog, int id, bool checked);
bool isChecked(Dialog& dialog, int id);

}  // namespace kit::app
