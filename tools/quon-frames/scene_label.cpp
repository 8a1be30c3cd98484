// A scene's row label in the profile: a four-character code, first character in the highest
// byte, as app.fcc makes it. Relies on the saturating conversion for codes out of range.
#include "tools/quon-frames/scene_label.h"

#include <cstdint>
#include <cstdio>

#include "kit/saturate.h"

void sceneLabel(const char* name, double code, char* label, std::size_t size) {
  const auto bits = static_cast<std::uint32_t>(kit::saturatingInt(code));
  const char c[4] = {char(bits >> 24), char(bits >> 16), char(bits >> 8), char(bits)};
  bool letters = bits != 0;
  for (char ch : c) letters = letters && ch > ' ' && ch < 127;
  if (letters)
    std::snprintf(label, size, "%s %.4s", name, c);
  else
    std::snprintf(label, size, "%s", name);
}
