// The label of a scene's row in quon-frames' profile, from the draw callback's name and the
// scene code its script passed. Relies on kit/saturate.h, as a script may pass any number.
//
//   char label[64];
//   sceneLabel("drawScene", 1380928845.0, label, sizeof label);  // "drawScene ROOM"
#pragma once

#include <cstddef>

// Writes the name, followed by a space and the code's four characters when they are all
// printable, into `label` (cut to `size` bytes with its end). NaN and numbers past the 32-bit
// range name no scene. Allocates nothing: the profile counts each frame's allocations.
void sceneLabel(const char* name, double code, char* label, std::size_t size);
