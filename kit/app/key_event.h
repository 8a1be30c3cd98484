// A key press as the application sees it: a key code, the typed character and modifier bits.
// Relies on nothing; the launcher makes these from SDL key events through keyEventFromSdl().
//
// Codes: Escape 27, Right 275, Left 276, letters and digits as their lower-case ASCII, other
// printable keys as their ASCII; keys without a code give 0. The character is what the key types
// (Shift+f gives 'F'); Ctrl and Alt leave it alone. Modifier bits: Shift 0x0008, Alt 0x0010,
// Ctrl 0x0020, Meta 0x0040.
#pragma once

namespace kit::app {

struct KeyEvent {
  static constexpr int kKeyEscape = 27;
  static constexpr int kKeyUp = 273;
  static constexpr int kKeyDown = 274;
  static constexpr int kKeyRight = 275;
  static constexpr int kKeyLeft = 276;

  static constexpr unsigned kShiftDown = 0x0008;
  static constexpr unsigned kAltDown = 0x0010;
  static constexpr unsigned kCtrlDown = 0x0020;
  static constexpr unsigned kMetaDown = 0x0040;

  int code = 0;
  char character = 0;
  unsigned modifiers = 0;

  bool isShiftDown() const { return (modifiers & kShiftDown) != 0; }
  bool isAltDown() const { return (modifiers & kAltDown) != 0; }
  bool isCtrlDown() const { return (modifiers & kCtrlDown) != 0; }
  bool isMetaDown() const { return (modifiers & kMetaDown) != 0; }
};

// The event of an SDL key press: `sdlKey` an SDL_Keycode, `sdlModifiers` its SDL_Keymod bits.
// A pure function, so the mapping is testable without a window.
KeyEvent keyEventFromSdl(int sdlKey, unsigned sdlModifiers);

}  // namespace kit::app
