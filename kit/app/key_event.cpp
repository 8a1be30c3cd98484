// Maps SDL key codes and modifier bits to the application's key events.
// Relies on SDL2's key code and modifier constants; the typed character follows a US layout.
#include "kit/app/key_event.h"

#include <SDL_keycode.h>

#include <cstring>

namespace kit::app {

namespace {

// Keys outside ASCII keep the numbers the application's key codes have always had.
int codeOfSpecialKey(int sdlKey) {
  switch (sdlKey) {
    case SDLK_UP:
      return KeyEvent::kKeyUp;
    case SDLK_DOWN:
      return KeyEvent::kKeyDown;
    case SDLK_RIGHT:
      return KeyEvent::kKeyRight;
    case SDLK_LEFT:
      return KeyEvent::kKeyLeft;
    case SDLK_INSERT:
      return 277;
    case SDLK_HOME:
      return 278;
    case SDLK_END:
      return 279;
    case SDLK_PAGEUP:
      return 280;
    case SDLK_PAGEDOWN:
      return 281;
    default:
      break;
  }
  if (sdlKey >= SDLK_F1 && sdlKey <= SDLK_F12) return 282 + (sdlKey - SDLK_F1);
  return 0;
}

char shiftedCharacter(char c) {
  static const char kPlain[] = "1234567890-=[]\\;',./`";
  static const char kShifted[] = "!@#$%^&*()_+{}|:\"<>?~";
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  const char* at = std::strchr(kPlain, c);
  return at && c != 0 ? kShifted[at - kPlain] : c;
}

}  // namespace

KeyEvent keyEventFromSdl(int sdlKey, unsigned sdlModifiers) {
  KeyEvent event;
  if (sdlModifiers & KMOD_SHIFT) event.modifiers |= KeyEvent::kShiftDown;
  if (sdlModifiers & KMOD_ALT) event.modifiers |= KeyEvent::kAltDown;
  if (sdlModifiers & KMOD_CTRL) event.modifiers |= KeyEvent::kCtrlDown;
  if (sdlModifiers & KMOD_GUI) event.modifiers |= KeyEvent::kMetaDown;

  if (sdlKey <= 0 || sdlKey >= 128) {
    event.code = codeOfSpecialKey(sdlKey);
    return event;
  }
  event.code = sdlKey;
  char typed = static_cast<char>(sdlKey);
  bool shift = (sdlModifiers & KMOD_SHIFT) != 0;
  if (typed >= 'a' && typed <= 'z') {
    // Caps Lock turns the case round for letters only.
    if (shift != ((sdlModifiers & KMOD_CAPS) != 0)) typed = shiftedCharacter(typed);
  } else if (shift) {
    typed = shiftedCharacter(typed);
  }
  event.character = typed;
  return event;
}

}  // namespace kit::app
