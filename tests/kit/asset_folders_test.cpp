// Asset folder lookup: order of folders, missing paths and the first existing folder.
// Relies on a scratch folder tree made by the test.
#include "kit/asset_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "kit/data_source.h"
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

// Only regular files are assets: a folder, a FIFO (whose reader would wait forever) or an empty
// name is not found, and a later folder's real file of that name is.
TEST(AssetFoldersTest, OnlyRegularFilesAreAssets) {
  testsupport::TempDir scratch("asset_kinds");
  const fs::path& root = scratch.path();
  fs::create_directories(root / "a" / "folder.obj");
  fs::create_directories(root / "b");
  ASSERT_EQ(::mkfifo((root / "a" / "pipe.s").c_str(), 0644), 0);
  std::ofstream(root / "b" / "folder.obj") << "v 0 0 0";
  kit::resetAssetDirectories();
  kit::addAssetDirectory(root / "a");

  for (const char* name : {"folder.obj", "pipe.s", ""}) {
    EXPECT_TRUE(kit::findAsset(name).empty()) << name;
    EXPECT_THROW(kit::loadAsset(name)->buffer(), kit::AssetLoadExc) << name;
  }
  // A data source made straight from such a path refuses too.
  EXPECT_THROW(kit::DataSource::fromPath(root / "a" / "pipe.s")->buffer(), kit::AssetLoadExc);
  EXPECT_THROW(kit::DataSource::fromPath(root / "a")->buffer(), kit::AssetLoadExc);

  kit::addAssetDirectory(root / "b");
  EXPECT_EQ(kit::findAsset("folder.obj"), root / "b" / "folder.obj");
  EXPECT_EQ(kit::loadAsset("folder.obj")->buffer().size(), 7u);
}

// Run in one process, the next test starts from the folders a fresh process has.
TEST(AssetFoldersTest, FolderAddedByOneTest) {
  kit::addAssetDirectory("/one-test-only");
}

TEST(AssetFoldersTest, IsGoneInTheNext) {
  for (const fs::path& folder : kit::assetDirectories()) EXPECT_NE(folder, "/one-test-only");
}
