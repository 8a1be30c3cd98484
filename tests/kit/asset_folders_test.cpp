// Asset folder lookup: order of folders, missing paths and the first existing folder.
// Relies on a scratch folder tree made by the test.
#include "kit/asset_folders.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

TEST(AssetFoldersTest, LookupTakesFirstFolderHoldingThePath) {
  testsupport::TempDir scratch("asset_folders");
  const fs::path& root = scratch.path();
  fs::create_directories(root / "a");
  fs::create_directories(root / "b");
  std::ofstream(root / "b" / "x.txt") << "b";
  std::ofstream(root / "a" / "y.txt") << "a";
  std::ofstream(root / "b" / "y.txt") << "b";

  kit::resetAssetDirectories();
  kit::addAssetDirectory(root / "missing");
  kit::addAssetDirectory(root / "a");
  kit::addAssetDirectory(root / "b");

  EXPECT_EQ(kit::findAsset("x.txt"), root / "b" / "x.txt");
  EXPECT_EQ(kit::findAsset("y.txt"), root / "a" / "y.txt");
  EXPECT_TRUE(kit::findAsset("z.txt").empty());
  EXPECT_EQ(kit::firstAssetDirectory(), root / "a");
}
