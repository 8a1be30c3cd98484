// The shipped timeline "demo.s" on the shipped "fxCommon.s": every frame of the show wraps
// exactly one scene callback in postBegin and postEnd, and the show visits every scene and code.
// Relies on the repository's assets folder and recording stand-ins for the host's globals.
#include <gtest/gtest.h>

#include <algorithm>
#include <lua.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kit/asset_folders.h"
#include "kit/console.h"
#include "script/script.h"
#include "script/trampolines.h"

namespace {

struct Call {
  std::string name;
  float a, b;
  int c, d;
};
std::vector<Call> calls;

void record(const char* name, float a = 0, float b = 0, int c = 0, int d = 0) {
  calls.push_back({name, a, b, c, d});
}

int fcc(const char* s) {
  return (s[0] << 24) | (s[1] << 16) | (s[2] << 8) | s[3];
}

TEST(TimelineScriptTest, EveryFrameDrawsOneSceneInsideThePostChain) {
  std::ostringstream log;
  kit::setConsoleStream(&log);
  kit::resetAssetDirectories();
  kit::addAssetDirectory(QUON_SOURCE_DIR "/assets");
  Script demo("demo.s", nullptr);
  lua_State* L = demo.state;
  // The stand-ins replace the post setters of every state and the timeline's own globals.
  setHostFunction(
      L, "postBegin", +[] { record("postBegin"); });
  setHostFunction(
      L, "postEnd", +[] { record("postEnd"); });
  setHostFunction(
      L, "drawRoom1", +[](float a, float b, int c, int d) { record("drawRoom1", a, b, c, d); });
  setHostFunction(
      L, "drawRoom2", +[](float a, float b, int c, int d) { record("drawRoom2", a, b, c, d); });
  setHostFunction(
      L, "drawSplotches",
      +[](float a, float b, int c, int d) { record("drawSplotches", a, b, c, d); });
  setHostFunction(
      L, "drawChick", +[](float a, float b, int c, int d) { record("drawChick", a, b, c, d); });
  setHostFunction(
      L, "drawCredits", +[](float a, float b, int c, int d) { record("drawCredits", a, b, c, d); });
  setHostFunction(
      L, "addColor", +[](float, float, float) { record("addColor"); });
  setHostFunction(
      L, "multColor", +[](float r, float g, float b) {
        record("multColor", std::min({r, g, b}));
      });
  setHostFunction(
      L, "fadeBlack", +[](float a) { record("fadeBlack", a); });
  setHostFunction(
      L, "fadeWhite", +[](float a) { record("fadeWhite", a); });

  std::set<std::string> scenes;
  std::set<int> codes;
  for (double t = 0; t <= 258.56; t += 0.25) {
    calls.clear();
    demo.callNumber("draw", "f", t);
    ASSERT_GE(calls.size(), 3u) << t;
    EXPECT_EQ(calls[0].name, "postBegin") << t;
    EXPECT_EQ(calls[1].name.rfind("draw", 0), 0u) << t;
    EXPECT_EQ(calls[2].name, "postEnd") << t;
    for (size_t i = 3; i < calls.size(); ++i) {
      // After the scene only the colour operations: tints, flashes and fades.
      EXPECT_TRUE(calls[i].name.rfind("fade", 0) == 0 || calls[i].name == "multColor" ||
                  calls[i].name == "addColor")
          << calls[i].name << " at " << t;
      EXPECT_GE(calls[i].a, 0.0f);
      EXPECT_LE(calls[i].a, 1.0f);
    }
    const Call& scene = calls[1];
    EXPECT_GE(scene.a, 0.0f) << t;
    if (scene.name != "drawCredits") {
      EXPECT_GE(scene.b, 0.0f) << t;
      EXPECT_LE(scene.b, 1.0f) << t;
    }
    scenes.insert(scene.name);
    codes.insert(scene.d);
  }
  EXPECT_EQ(scenes, (std::set<std::string>{"drawRoom1", "drawRoom2", "drawSplotches", "drawChick",
                                           "drawCredits"}));
  for (const char* code : {"bars", "zbll", "bswr", "bspl", "intr"})
    EXPECT_EQ(codes.count(fcc(code)), 1u) << code;
  EXPECT_EQ(log.str().find("error"), std::string::npos) << log.str();
  kit::setConsoleStream(nullptr);
}

}  // namespace
