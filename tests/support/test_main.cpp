// The entry of every test binary: GoogleTest's, with each test starting from the asset folders
// a fresh process has, so a binary run on its own behaves as under CTest (one process a test).
// Relies on kit/asset_folders; GL contexts are kept apart by tests/support/gl_context.
#include <gtest/gtest.h>

#include "kit/asset_folders.h"

namespace {

class FreshAssetFolders : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { kit::resetAssetDirectories(true); }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new FreshAssetFolders);
  return RUN_ALL_TESTS();
}
