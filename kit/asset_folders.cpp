// Asset folder list and lookup; the executable's own "assets" folder joins on first use.
// Relies on /proc/self/exe for the executable's location and stat() for the lookups.
#include "kit/asset_folders.h"

#include <sys/stat.h>

#include <system_error>

namespace fs = std::filesystem;

namespace kit {

namespace {

std::vector<fs::path> folders;
bool searchedBesideExecutable = false;

void appendExecutableAssets() {
  if (searchedBesideExecutable) return;
  searchedBesideExecutable = true;
  std::error_code ec;
  fs::path dir = fs::read_symlink("/proc/self/exe", ec).parent_path();
  if (ec) return;
  for (int up = 0; up <= 5 && !dir.empty(); ++up) {
    fs::path candidate = dir / "assets";
    if (fs::is_directory(candidate, ec)) {
      // The folder that setup added is usually this one: looking in it twice finds nothing new
      // and costs a failed stat per missing loose file.
      for (const fs::path& folder : folders)
        if (fs::equivalent(folder, candidate, ec)) return;
      folders.push_back(candidate);
      return;
    }
    if (dir == dir.parent_path()) return;
    dir = dir.parent_path();
  }
}

}  // namespace

void addAssetDirectory(const fs::path& folder) {
  folders.push_back(folder);
}

const std::vector<fs::path>& assetDirectories() {
  appendExecutableAssets();
  return folders;
}

fs::path findAsset(const std::string& relativePath) {
  return findAsset(relativePath, nullptr);
}

fs::path findAsset(const std::string& relativePath, FileStamp* stamp) {
  // Only a regular file is an asset: a folder or a FIFO of that name (or the folder itself, for
  // an empty name) could not be read, or would block the reader forever.
  if (relativePath.empty()) return {};
  for (const fs::path& folder : assetDirectories()) {
    fs::path candidate = folder / relativePath;
    // One stat answers both what the file is and when it was written.
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      if (stamp) {
        stamp->seconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
        stamp->nanoseconds = static_cast<std::uint32_t>(st.st_mtim.tv_nsec);
        stamp->size = static_cast<std::uint64_t>(st.st_size);
      }
      return candidate;
    }
  }
  return {};
}

fs::path firstAssetDirectory() {
  std::error_code ec;
  for (const fs::path& folder : assetDirectories())
    if (fs::is_directory(folder, ec)) return folder;
  return fs::current_path(ec);
}

void resetAssetDirectories(bool searchBesideExecutable) {
  folders.clear();
  searchedBesideExecutable = !searchBesideExecutable;
}

}  // namespace kit
