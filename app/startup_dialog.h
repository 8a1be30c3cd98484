// The start-up dialog: resolution, full screen and antialias, then "Demo" or "Die". Its choices
// go into the start-up variables, and only when "Demo" closes it.
#pragma once

#include "kit/app/dialog.h"

// The dialog procedure and its two steps.
bool dlgProc(kit::app::Dialog& dialog, kit::app::DialogMessage message, int id);
void initResolutionList(kit::app::Dialog& dialog);
int onDialogClose(kit::app::Dialog& dialog, int id);

// Runs the dialog modally: 1 for "Demo", 2 for "Die", anything else when it could not be made.
int runStartupDialog();
