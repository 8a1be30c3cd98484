// fxRoom2 set up headless for its tests: a scratch asset folder first (the test's own "fxRoom2.s",
// where converted meshes land too), the repository's assets behind it, and a small post chain.
// Relies on tests/support/gl_context and the generated room assets.
#pragma once

#include <gtest/gtest.h>

#include <lua.hpp>
#include <sstream>
#include <string>

#include "kit/asset_folders.h"
#include "kit/console.h"
#include "kit/gl_fbo.h"
#include "post/post_process.h"
#include "resources/cube_map.h"
#include "resources/params.h"
#include "scenes/fx_room2.h"
#include "script/script.h"
#include "tests/support/gl_context.h"
#include "tests/support/temp_dir.h"

// A script whose update leaves every global as the test set it; the camera looks at the back
// wall from the front of the room.
constexpr const char* kQuietRoom2Script = R"(
near, far, fov = 2, 5000, 60
eye, at, up = float3(0, 180, 235), float3(0, 180, -250), float3(0, 1, 0)
occlusion, shadowScale = 1, 1
snakeThickness, snakeGrow = 5, 1
waveFadeIn = 1
function update(a, b, c, d) end
)";

class Room2Test : public testing::Test {
 protected:
  static constexpr int kWidth = 320, kHeight = 180;

  void SetUp() override {
    kit::setConsoleStream(&log);
    ASSERT_TRUE(testsupport::makeGlContext(kWidth, kHeight));
    kit::resetAssetDirectories();
    kit::addAssetDirectory(folder.path());
    kit::addAssetDirectory(QUON_SOURCE_DIR "/assets");
    testsupport::writeFile(folder / "fxRoom2.s", std::string(kQuietRoom2Script));
    createPostProcess(kWidth, kHeight);
    setupRoom2();
    ASSERT_NE(room2, nullptr);
    kit::gl::Fbo::Format format;
    target = kit::gl::Fbo(kWidth, kHeight, format);
  }
  void TearDown() override {
    shutdownRoom2();
    delete postProcess;
    postProcess = nullptr;
    releaseCubeMaps();
    kit::resetAssetDirectories();
    kit::setConsoleStream(nullptr);
  }

  void setGlobal(const char* name, double value) {
    lua_pushnumber(room2Script->state, value);
    lua_setglobal(room2Script->state, name);
  }
  // One frame into the test's own target, cleared to black first.
  void drawFrame() {
    target.bindFramebuffer();
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawRoom2(1.0f, 0.5f, 0, 0);
  }
  // Share of the target's pixels that are not the black it was cleared to.
  double coverage() {
    std::vector<unsigned char> pixels(kWidth * kHeight * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, target.getId());
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int lit = 0;
    for (int i = 0; i < kWidth * kHeight; ++i) {
      if (pixels[4 * i] + pixels[4 * i + 1] + pixels[4 * i + 2] > 6) ++lit;
    }
    return double(lit) / (kWidth * kHeight);
  }

  std::ostringstream log;
  testsupport::TempDir folder{"room2"};
  kit::gl::Fbo target;
};
