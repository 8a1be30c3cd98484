// Modal message boxes for fatal errors: a GTK dialog with the caption and an OK button.
// Relies on GTK 3 when a display exists; the text always goes to the console as well.
//
// showMessageBox() returns when the box is closed. Without a display, or when the program runs
// headless on SDL's offscreen or dummy video driver (a modal box would block the run forever),
// it only writes "caption: text" to the console; it never fails. showMessageDialog() is the box
// alone, for a text already logged: headless it does nothing at all. The box comes up above the
// program's other windows with the keyboard's focus (a full-screen window's included), so that
// Return closes it at once. `closeWhen`, when given, is asked every 50 ms and closes the box as
// OK would once it says so (a stop signal that arrived meanwhile).
#pragma once

#include <functional>
#include <string>

namespace kit {

void showMessageBox(const std::string& text, const std::string& caption);
void showMessageDialog(const std::string& text, const std::string& caption,
                       const std::function<bool()>& closeWhen = {});

}  // namespace kit
