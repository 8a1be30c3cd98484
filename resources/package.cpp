// The asset package: streams of a compound file, each the zlib stream of one asset, kept fresh
// from the loose files. Relies on kit::storage, kit's compression and asset folders, and boost.
#include "resources/package.h"

#include <boost/filesystem.hpp>
#include <memory>

#include "kit/asset_folders.h"
#include "kit/compression.h"
#include "kit/console.h"
#include "kit/storage/storage.h"
#include "resources/script_compile.h"

namespace bfs = boost::filesystem;

namespace {

std::unique_ptr<kit::storage::Storage> packageStorage;
std::int64_t packageFileTime = 0;

// Each byte widened to one code unit with sign extension: ASCII stays, 0x80-0xFF become
// U+FF80-U+FFFF.
std::u16string streamName(const std::string& assetName) {
  std::u16string name;
  for (char c : assetName)
    name.push_back(static_cast<char16_t>(static_cast<std::int16_t>(static_cast<signed char>(c))));
  return name;
}

bool isScript(const std::string& assetName) {
  std::string file = assetName.substr(assetName.find_last_of('/') + 1);
  std::size_t dot = file.find_last_of('.');
  return dot != std::string::npos && file.compare(dot, std::string::npos, ".s") == 0;
}

// The loose file's time when it is newer than the package; any failure counts as not newer.
bool looseFileIsNewer(const std::string& assetName, std::int64_t& looseTime) {
  try {
    looseTime = bfs::last_write_time(bfs::path(kit::findAsset(assetName).string()));
    return looseTime > packageFileTime;
  } catch (...) {
    return false;
  }
}

void storeStream(const std::string& assetName, const kit::Buffer& bytes) {
  std::u16string name = streamName(assetName);
  if (name.size() > 31) {
    kit::console() << "Package error: " << assetName
                   << " is longer than 31 characters and is not stored" << std::endl;
    return;
  }
  try {
    auto stream = packageStorage->createStream(name);
    kit::Buffer packed = kit::compressBuffer(bytes, 6);
    stream->write(packed.data(), packed.size());
    kit::console() << "Compressed: " << assetName << " " << bytes.size() << " to " << packed.size()
                   << " bytes" << std::endl;
  } catch (const std::exception& e) {
    kit::console() << "Package error: " << assetName << " is not stored: " << e.what() << std::endl;
  }
}

}  // namespace

bool openPackage(const std::string& fileName) {
  packageStorage.reset();
  bfs::path path = bfs::current_path() / fileName;
  boost::system::error_code ec;
  bfs::file_status status = bfs::status(path, ec);
  bool exists = status.type() != bfs::status_error && status.type() != bfs::file_not_found;
  if (!exists) {
    path = bfs::path(kit::firstAssetDirectory().string()) / fileName;
    exists = bfs::exists(path, ec);
  }
  try {
    if (exists) {
      packageFileTime = bfs::last_write_time(path);
      packageStorage = kit::storage::Storage::open(path.string());
    } else {
      packageStorage = kit::storage::Storage::create(path.string());
      packageFileTime = bfs::last_write_time(path);
    }
    return true;
  } catch (const std::exception& e) {
    // The package stays as it is, so nothing it held is lost; the show reads loose files.
    packageStorage.reset();
    kit::console() << "Package error: " << e.what() << "; reading loose files" << std::endl;
    return false;
  }
}

kit::DataSourceRef loadAssetFromDisk(const std::string& assetName) {
  return kit::loadAsset(assetName);
}

kit::DataSourceRef addToPackage(const std::string& assetName) {
  kit::DataSourceRef data = loadAssetFromDisk(assetName);
  if (isScript(assetName)) {
    const kit::Buffer& source = data->buffer();
    kit::Buffer bytecode = compileScript(source);
    kit::console() << "Compiled: " << assetName << " " << source.size() << " to " << bytecode.size()
                   << " bytes" << std::endl;
    data = kit::DataSource::fromBuffer(std::move(bytecode));
  }
  if (packageStorage && packageStorage->access() != kit::storage::Access::ReadOnly)
    storeStream(assetName, data->buffer());
  return data;
}

kit::DataSourceRef loadFromPackage(const std::string& assetName) {
  if (!packageStorage) return addToPackage(assetName);
  std::u16string name = streamName(assetName);
  std::unique_ptr<kit::storage::Stream> stream;
  try {
    if (name.size() <= 31) stream = packageStorage->openStream(name);
  } catch (const kit::storage::StorageError&) {
    // A package made in this run is for writing only.
  }
  if (!stream) return addToPackage(assetName);

  std::int64_t looseTime = 0;
  if (looseFileIsNewer(assetName, looseTime)) {
    kit::console() << "Package updating " << assetName << "(" << looseTime << " vs "
                   << packageFileTime << ")" << std::endl;
    stream.reset();
    return addToPackage(assetName);
  }

  try {
    kit::Buffer packed(static_cast<std::uint32_t>(stream->size()));
    packed.resize(stream->read(packed.data(), packed.size()));
    stream.reset();
    return kit::DataSource::fromBuffer(kit::decompressBuffer(packed), assetName);
  } catch (const std::exception& e) {
    stream.reset();
    kit::console() << "Package error: " << assetName << " is damaged in the package (" << e.what()
                   << ")" << std::endl;
    if (kit::findAsset(assetName).empty())
      throw kit::AssetLoadExc("Asset damaged in the package: " + assetName);
    return addToPackage(assetName);
  }
}

void releasePackage() {
  packageStorage.reset();
}

std::int64_t packageTime() {
  return packageFileTime;
}

bool packageIsOpen() {
  return packageStorage != nullptr;
}
