// The profile's scene labels: a draw callback's name with the scene code its script passed,
// whatever number that is. Relies on tools/quon-frames/scene_label.
#include "tools/quon-frames/scene_label.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr double kRoom = double(('R' << 24) | ('O' << 16) | ('O' << 8) | 'M');

std::string label(double code) {
  char text[64];
  sceneLabel("drawRoom1", code, text, sizeof text);
  return text;
}

}  // namespace

// A script may pass NaN or a number far past 32 bits as the code: neither is undefined
// behaviour (the sanitizer build reports a plain cast), and neither names a scene.
TEST(SceneLabelTest, OnlyACodeOfFourPrintableCharactersNamesTheScene) {
  struct Case {
    double code;
    const char* label;
  };
  const Case cases[] = {
      {kRoom, "drawRoom1 ROOM"},
      {kRoom + 0.75, "drawRoom1 ROOM"},
      {0, "drawRoom1"},
      {double(('R' << 24) | ('O' << 16) | ('O' << 8) | 1), "drawRoom1"},
      {std::nan(""), "drawRoom1"},
      {1e300, "drawRoom1"},
      {-1e300, "drawRoom1"},
      {4294967296.0 + kRoom, "drawRoom1"},  // not ROOM once the top bits are dropped
  };
  for (const Case& c : cases) EXPECT_EQ(label(c.code), c.label) << c.code;
}
