// The start-up dialog's template, its resolution table and its procedure.
// Relies on the kit's template dialogs and the start-up variables.
#include "app/startup_dialog.h"

#include <cstdio>
#include <iterator>

#include "app/startup_choices.h"

using namespace kit::app;

namespace {

// onDialogClose hands the closing button's id to endDialog, and prepareSettings leaves unless the
// dialog returns 1, so kDemo must stay 1.
constexpr int kDemo = 1;
constexpr int kDie = 2;
constexpr int kResolutionList = 1000;
constexpr int kFullScreenBox = 1002;
constexpr int kAntialiasBox = 1003;

// The list shows these in table order, so a list index is also an index into this table.
const StartupResolution kResolutions[] = {
    {640, 480}, {960, 540}, {1024, 768}, {1280, 720}, {1920, 1080}};
// Index 4 is 1920x1080; onDialogClose also falls back to it, so it must stay below the table's
// size.
constexpr int kPreselected = 4;

const DialogTemplate kLayout{"quon",
                             153,
                             63,
                             {
                                 {kDemo, kDefaultButton, "Demo", 6, 39, 66, 18},
                                 {kDie, kPushButton, "Die", 78, 39, 66, 18},
                                 {kResolutionList, kDropDownList, "", 6, 6, 138, 144},
                                 {kFullScreenBox, kCheckBox, "Full screen", 25, 24, 50, 10},
                                 {kAntialiasBox, kCheckBox, "Antialias", 79, 24, 43, 10},
                             }};

}  // namespace

void initResolutionList(Dialog& dialog) {
  clearList(dialog, kResolutionList);
  for (const StartupResolution& r : kResolutions) {
    char text[256];
    // Each entry reads as width, "x", height, for example "1280x720".
    std::snprintf(text, sizeof text, "%ux%u", static_cast<unsigned>(r.width),
                  static_cast<unsigned>(r.height));
    addListText(dialog, kResolutionList, text);
  }
  setListSelection(dialog, kResolutionList, kPreselected);
}

int onDialogClose(Dialog& dialog, int id) {
  if (id == kDemo) {
    startupAntialias = isChecked(dialog, kAntialiasBox);
    startupFullScreen = isChecked(dialog, kFullScreenBox);
    const int index = listSelection(dialog, kResolutionList);
    // The list always has a selection; a lost one falls back to the preset entry.
    startupResolution = kResolutions[index >= 0 && index < static_cast<int>(std::size(kResolutions))
                                         ? index
                                         : kPreselected];
  }
  // Die also ends here but writes nothing, so the start-up variables keep their zero and false
  // values.
  endDialog(dialog, id);
  return 0;
}

bool dlgProc(Dialog& dialog, DialogMessage message, int id) {
  switch (message) {
    case kDialogInit:
      initResolutionList(dialog);
      // With both boxes left checked, pressing Demo at once gives full screen and antialias at
      // 1920x1080.
      setChecked(dialog, kFullScreenBox, true);
      setChecked(dialog, kAntialiasBox, true);
      return true;
    case kDialogCommand:
      if (id == kDemo || id == kDie) return onDialogClose(dialog, id) != 0;
      return false;
  }
  return false;
}

int runStartupDialog() {
  return runModalDialog(kLayout, dlgProc);
}
