// A post chain in a headless window for the post tests, its programs read from the repository's
// loose assets. Relies on tests/support/gl_context and the chain's createPostProcess.
#pragma once

#include <gtest/gtest.h>

#include "kit/asset_folders.h"
#include "post/post_process.h"
#include "tests/support/gl_context.h"

// Opens a windowWidth x windowHeight context and creates the chain at the window's size.
class PostChainTest : public testing::Test {
 protected:
  void makeChain(int windowWidth, int windowHeight) {
    openContext(windowWidth, windowHeight);
    createPostProcess(windowWidth, windowHeight);
    ASSERT_NE(postProcess, nullptr);
  }
  void openContext(int windowWidth, int windowHeight) {
    ASSERT_TRUE(testsupport::makeGlContext(windowWidth, windowHeight));
    kit::addAssetDirectory(QUON_SOURCE_DIR "/assets");
  }
  void TearDown() override {
    delete postProcess;
    postProcess = nullptr;
  }
};
