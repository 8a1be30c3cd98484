// Buffer and file data sources, and the asset loader over the asset folders.
// Relies on kit/asset_folders for the lookup.
#include "kit/data_source.h"

#include <fstream>

#include "kit/asset_folders.h"

namespace kit {

DataSourceRef DataSource::fromBuffer(Buffer bytes, std::string filePathHint) {
  auto source = std::make_shared<DataSource>();
  source->bytes_ = std::move(bytes);
  source->loaded_ = true;
  source->hint_ = std::move(filePathHint);
  return source;
}

DataSourceRef DataSource::fromPath(const std::filesystem::path& path) {
  auto source = std::make_shared<DataSource>();
  source->path_ = path;
  source->hint_ = path.filename().string();
  return source;
}

const Buffer& DataSource::buffer() {
  if (!loaded_) {
    // Checked before opening: opening a FIFO would wait for a writer, and a folder opens fine
    // but has no size.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path_, ec))
      throw AssetLoadExc("Cannot read " + path_.string() + ": not a regular file");
    std::ifstream in(path_, std::ios::binary | std::ios::ate);
    if (!in) throw AssetLoadExc("Cannot read " + path_.string());
    std::streamoff size = in.tellg();
    in.seekg(0);
    bytes_.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    if (!bytes_.empty() && !in.read(reinterpret_cast<char*>(bytes_.data()), size))
      throw AssetLoadExc("Cannot read " + path_.string());
    loaded_ = true;
  }
  return bytes_;
}

DataSourceRef loadAsset(const std::string& relativePath) {
  std::filesystem::path path = findAsset(relativePath);
  if (path.empty()) throw AssetLoadExc("Asset not found: " + relativePath);
  return DataSource::fromPath(path);
}

}  // namespace kit
