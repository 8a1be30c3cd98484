// Data sources: where an asset's bytes come from, a buffer in memory or a file on disk.
//
// A buffer source carries a file-path hint (an asset name such as "room1.vert") from which image
// decoding takes the extension. A file source reads its file on the first call of buffer().
// kit::loadAsset() finds a relative path in the asset folders and throws AssetLoadExc when no
// folder has it.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "kit/buffer.h"

namespace kit {

struct AssetLoadExc : std::runtime_error {
  explicit AssetLoadExc(const std::string& what) : std::runtime_error(what) {}
};

class DataSource;
using DataSourceRef = std::shared_ptr<DataSource>;

class DataSource {
 public:
  static DataSourceRef fromBuffer(Buffer bytes, std::string filePathHint = {});
  static DataSourceRef fromPath(const std::filesystem::path& path);

  bool isFilePath() const { return !path_.empty(); }
  const std::filesystem::path& filePath() const { return path_; }
  // The asset name for a buffer source, the file name for a file source.
  const std::string& filePathHint() const { return hint_; }
  // The whole content; a file source reads its file here once (AssetLoadExc when it cannot).
  const Buffer& buffer();

 private:
  Buffer bytes_;
  bool loaded_ = false;
  std::filesystem::path path_;
  std::string hint_;
};

// The loose file of `relativePath` through the asset folders.
DataSourceRef loadAsset(const std::string& relativePath);

}  // namespace kit
