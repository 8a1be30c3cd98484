// Whether GTK can show windows in this process: a display exists and the program does not run on
// SDL's headless drivers. Shared by the message box and the dialogs; GTK is initialised once.
#pragma once

namespace kit {

bool gtkDisplayAvailable();

}  // namespace kit
