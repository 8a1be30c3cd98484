// The ordered list of asset folders and the lookup of relative asset paths in them.
//
// addAssetDirectory() appends a folder. The first lookup also appends the "assets" folder found
// beside the executable or in up to five folders above it, after the folders added so far (unless
// it is one of them).
// findAsset("x") gives folder/x for the first folder where that is a regular file (or a link to
// one), or an empty path; with `lastWriteSeconds` it also gives that file's last write time in
// whole seconds since 1970 (one stat call per folder tried); with a FileStamp, that time at full
// precision and the file's size.
// firstAssetDirectory() is the first listed folder that exists (the current directory when
// none does): what the program writes itself (a new package, converted meshes) goes there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kit {

void addAssetDirectory(const std::filesystem::path& folder);
const std::vector<std::filesystem::path>& assetDirectories();
std::filesystem::path findAsset(const std::string& relativePath);
// A file's last write time (seconds since 1970 and nanoseconds within the second) and size.
struct FileStamp {
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
  std::uint64_t size = 0;
};
std::filesystem::path findAsset(const std::string& relativePath, FileStamp* stamp);
std::filesystem::path firstAssetDirectory();

// Forgets every folder, the one found beside the executable included. With
// `searchBesideExecutable` the next lookup looks for that one again, as at start-up. For tests.
void resetAssetDirectories(bool searchBesideExecutable = false);

}  // namespace kit
