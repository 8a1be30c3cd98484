// Asset folder lookup: order of folders, missing paths and the first existing folder.
// Relies on a temporary folder tree made by the test.
#include "kit/asset_folders.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

TEST(AssetFoldersTest, LookupTakesFirstFolderHoldingThePath) {
  fs::path root = fs::temp_directory_path() / "quon_asset_folders_test";
  fs::remove_all(root);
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
  fs::remove_all(root);
}
