// Drops derived assets: loose files removed, their streams removed from the package in place.
// Relies on kit::storage and POSIX flock.
#include "derived_assets.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "kit/storage/format.h"
#include "kit/storage/storage.h"

namespace fs = std::filesystem;

namespace {

// The name the program gives its package (the application's setup opens it).
const char* const kPackageName = "tidal-embers.quon";

// Stream names match as the compound file matches them, letters in either case; they are the
// asset names in UTF-16, as the program stores them.
bool isDropped(const std::u16string& stream, const std::vector<std::string>& names) {
  std::u16string wide;
  for (const std::string& name : names)
    if (kit::storage::utf16FromUtf8(name, &wide) &&
        kit::storage::format::compareNames(stream, wide) == 0)
      return true;
  return false;
}

// Generators of one build run side by side and each may rewrite the package: they take turns on
// the asset folder, waiting for each other, while a show's own lock on the package still refuses
// them at once.
class GeneratorTurn {
 public:
  explicit GeneratorTurn(const fs::path& folder)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~GeneratorTurn() {
    if (fd_ >= 0) ::close(fd_);
  }
  GeneratorTurn(const GeneratorTurn&) = delete;
  GeneratorTurn& operator=(const GeneratorTurn&) = delete;

 private:
  int fd_;
};

}  // namespace

bool dropDerivedAssets(const fs::path& assetFolder, const std::vector<std::string>& names,
                       const char* tool) {
  const fs::path package = assetFolder / kPackageName;
  GeneratorTurn turn(assetFolder);
  std::error_code ec;
  if (fs::exists(package, ec)) {
    std::unique_ptr<kit::storage::Storage> storage;
    try {
      storage = kit::storage::Storage::open(package);
    } catch (const kit::storage::StorageError& e) {
      const std::string what = e.what();
      if (what.find(" is locked by another process") != std::string::npos) {
        std::fprintf(stderr, "%s: %s (a running show?); close it and build again\n", tool,
                     what.c_str());
        return false;
      }
      // The program reads the loose files past a package it cannot read, so nothing is stale.
      std::fprintf(stderr, "%s: %s; left as it is\n", tool, what.c_str());
    }
    if (storage) {
      std::vector<std::u16string> dropped;
      for (const std::u16string& name : storage->streamNames())
        if (isDropped(name, names)) dropped.push_back(name);
      if (!dropped.empty() && storage->access() == kit::storage::Access::ReadOnly) {
        std::fprintf(stderr,
                     "%s: %s is read-only and keeps serving what was made from the old "
                     "output; delete it to see the new one\n",
                     tool, package.c_str());
      } else if (!dropped.empty()) {
        // In place, as the program stores: a linked package stays linked, and every other
        // stream and storage stays as it is.
        // The package's time is what streams without a record of their own are compared
        // against, so it stays as it was.
        const fs::file_time_type time = fs::last_write_time(package, ec);
        try {
          for (const std::u16string& name : dropped) storage->removeStream(name);
        } catch (const std::exception& e) {
          std::fprintf(stderr, "%s: cannot drop the old derived streams from %s: %s\n", tool,
                       package.c_str(), e.what());
          return false;
        }
        storage.reset();
        if (!ec) fs::last_write_time(package, time, ec);
      }
    }
  }
  for (const std::string& name : names) fs::remove(assetFolder / name, ec);
  return true;
}
