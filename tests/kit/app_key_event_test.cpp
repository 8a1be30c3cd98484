// SDL key presses as the application's key events: codes, typed characters and modifier bits.
// Relies on kit/app/key_event and SDL's key constants.
#include <SDL.h>
#include <gtest/gtest.h>

#include "kit/app/key_event.h"

namespace {

using kit::app::KeyEvent;

// One row of the table: an SDL key and modifier mask go in, and the expected code, typed character
// and modifier bits come out.
struct KeyCase {
  int sdlKey;
  unsigned sdlModifiers;
  int code;
  char character;
  unsigned modifiers;
};

// Arrows and F1 map to the fixed codes 276, 275 and 282 and type no character. Caps lock alone
// gives no modifier bit, and with shift it cancels back to lowercase. Ctrl, alt and meta leave the
// letter as typed, and shift on 1 gives '!'. A shift key pressed alone has code 0.
const KeyCase kCases[] = {
    {SDLK_ESCAPE, KMOD_NONE, 27, 27, 0},
    {SDLK_LEFT, KMOD_NONE, 276, 0, 0},
    {SDLK_RIGHT, KMOD_NONE, 275, 0, 0},
    {SDLK_RIGHT, KMOD_LSHIFT, 275, 0, KeyEvent::kShiftDown},
    {SDLK_LEFT, KMOD_RCTRL, 276, 0, KeyEvent::kCtrlDown},
    {SDLK_RIGHT, KMOD_RSHIFT | KMOD_LCTRL, 275, 0, KeyEvent::kShiftDown | KeyEvent::kCtrlDown},
    {SDLK_f, KMOD_NONE, 'f', 'f', 0},
    {SDLK_f, KMOD_LSHIFT, 'f', 'F', KeyEvent::kShiftDown},
    {SDLK_f, KMOD_CAPS, 'f', 'F', 0},
    {SDLK_f, KMOD_CAPS | KMOD_LSHIFT, 'f', 'f', KeyEvent::kShiftDown},
    {SDLK_q, KMOD_NONE, 'q', 'q', 0},
    {SDLK_q, KMOD_RSHIFT, 'q', 'Q', KeyEvent::kShiftDown},
    {SDLK_q, KMOD_LCTRL, 'q', 'q', KeyEvent::kCtrlDown},
    {SDLK_q, KMOD_LALT | KMOD_RGUI, 'q', 'q', KeyEvent::kAltDown | KeyEvent::kMetaDown},
    {SDLK_1, KMOD_LSHIFT, '1', '!', KeyEvent::kShiftDown},
    {SDLK_F1, KMOD_NONE, 282, 0, 0},
    {SDLK_LSHIFT, KMOD_LSHIFT, 0, 0, KeyEvent::kShiftDown},
};

}  // namespace

TEST(AppKeyEventTest, SdlKeysMapToCodesCharactersAndModifiers) {
  for (const KeyCase& c : kCases) {
    KeyEvent event = kit::app::keyEventFromSdl(c.sdlKey, c.sdlModifiers);
    // The trace names the key and the mask, so a failure points at its row.
    SCOPED_TRACE(std::string(SDL_GetKeyName(c.sdlKey)) + " mod " + std::to_string(c.sdlModifiers));
    EXPECT_EQ(event.code, c.code);
    EXPECT_EQ(event.character, c.character);
    EXPECT_EQ(event.modifiers, c.modifiers);
  }
}
