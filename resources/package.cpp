// The asset package: one zlib stream per asset in a compound file, kept fresh from the loose files
// by the times recorded for its streams. Relies on kit::storage, compression, asset folders, boost.
#include "resources/package.h"

#include <boost/filesystem.hpp>
#include <memory>
#include <set>

#include "kit/activity.h"
#include "kit/asset_folders.h"
#include "kit/compression.h"
#include "kit/console.h"
#include "kit/storage/storage.h"
#include "resources/package_times.h"
#include "resources/script_compile.h"

namespace bfs = boost::filesystem;

namespace {

std::unique_ptr<kit::storage::Storage> packageStorage;
std::int64_t packageFileTime = 0;
// When each stream's loose file was last written, as far as the package records it.
StoredTimes storedTimes;
// A failed write leaves the storage refusing every later one, so that is said once per run.
bool timesErrorLogged = false;
// Loose files too large to store, each said once per run.
std::set<std::string> refusedNames;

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

bool canWrite() {
  return packageStorage && packageStorage->access() != kit::storage::Access::ReadOnly;
}

// Whether the loose file differs from what its stream was made from, and the recorded time the
// log shows. A stream recorded with its loose file's full time and size is refreshed when either
// differs, so an older file put back (a backup restored, an edit undone within the second) is
// taken too. One recorded in whole seconds only, or not at all (a package written by another
// tool, or before the record), is refreshed when its loose file is newer than that time or the
// package file's own. Any failure counts as not differing.
bool looseFileDiffers(const std::string& assetName, kit::FileStamp& loose,
                      std::string& storedText) {
  try {
    if (kit::findAsset(assetName, &loose).empty()) return false;
    auto it = storedTimes.find(assetName);
    if (it == storedTimes.end()) {
      storedText = std::to_string(packageFileTime);
      return loose.seconds > packageFileTime;
    }
    const StoredTime& stored = it->second;
    storedText =
        stored.seconds == kUnconfirmedTime ? "no recorded time" : std::to_string(stored.seconds);
    if (!stored.exact) return loose.seconds > stored.seconds;
    return loose.seconds != stored.seconds || loose.nanoseconds != stored.nanoseconds ||
           loose.size != stored.size;
  } catch (...) {
    return false;
  }
}

bool recordTime(const std::string& assetName, const StoredTime& time) {
  storedTimes[assetName] = time;
  try {
    writeStoredTimes(*packageStorage, storedTimes);
    return true;
  } catch (const std::exception& e) {
    if (!timesErrorLogged)
      kit::console() << "Package error: the stored times are not written: " << e.what()
                     << std::endl;
    timesErrorLogged = true;
    return false;
  }
}

// Stores the bytes made from a loose file of the given time and size. The stream counts as
// unconfirmed until it is whole, so a failed or killed store is refreshed by the next run.
void storeStream(const std::string& assetName, const kit::Buffer& bytes,
                 const kit::FileStamp& loose) {
  std::u16string name = streamName(assetName);
  if (name.size() > 31) {
    kit::console() << "Package error: " << assetName
                   << " is longer than 31 characters and is not stored" << std::endl;
    return;
  }
  try {
    if (!recordTime(assetName, StoredTime{kUnconfirmedTime})) return;
    auto stream = packageStorage->createStream(name);
    kit::Buffer packed = kit::compressBuffer(bytes, 6);
    stream->write(packed.data(), packed.size());
    kit::console() << "Compressed: " << assetName << " " << bytes.size() << " to " << packed.size()
                   << " bytes" << std::endl;
  } catch (const std::exception& e) {
    kit::console() << "Package error: " << assetName << " is not stored: " << e.what() << std::endl;
    return;
  }
  recordTime(assetName, StoredTime{loose.seconds, true, loose.nanoseconds, loose.size});
}

// The inflated bytes of a stream, read in cache-sized pieces straight into the inflation.
kit::DataSourceRef fromStored(const std::string& assetName, kit::storage::Stream& stream) {
  const std::uint64_t stored = stream.size();
  kit::Buffer bytes = kit::decompressPieces(
      static_cast<std::size_t>(stored),
      [&](std::uint8_t* out, std::size_t room) { return stream.read(out, room); },
      packageInflateLimit);
  return kit::DataSource::fromBuffer(std::move(bytes), assetName);
}

}  // namespace

std::size_t packageInflateLimit = kit::kMaxInflatedBytes;

bool openPackage(const std::string& fileName) {
  packageStorage.reset();
  storedTimes.clear();
  timesErrorLogged = false;
  refusedNames.clear();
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
  } catch (const std::exception& e) {
    // The package stays as it is, so nothing it held is lost; the show reads loose files.
    packageStorage.reset();
    kit::console() << "Package error: " << e.what() << "; reading loose files" << std::endl;
    return false;
  }
  if (packageStorage->access() != kit::storage::Access::WriteOnly) {
    try {
      storedTimes = readStoredTimes(*packageStorage);
    } catch (const std::exception& e) {
      // Without the record every stream is compared with the package file's time.
      storedTimes.clear();
      kit::console() << "Package error: the stored times are damaged (" << e.what() << ")"
                     << std::endl;
    }
  }
  return true;
}

kit::DataSourceRef loadAssetFromDisk(const std::string& assetName) {
  return kit::loadAsset(assetName);
}

kit::DataSourceRef addToPackage(const std::string& assetName) {
  // Taken before the bytes are read: a file changed meanwhile is only refreshed once more.
  kit::FileStamp loose;
  kit::findAsset(assetName, &loose);
  kit::DataSourceRef data = loadAssetFromDisk(assetName);
  if (isScript(assetName)) {
    const kit::Buffer& source = data->buffer();
    kit::Buffer bytecode = compileScript(source, assetName);
    // A script that does not compile (its error is logged) is not stored: the package keeps
    // what it held, and the next run tries the loose file again.
    if (bytecode.empty()) return kit::DataSource::fromBuffer(std::move(bytecode));
    kit::console() << "Compiled: " << assetName << " " << source.size() << " to " << bytecode.size()
                   << " bytes" << std::endl;
    data = kit::DataSource::fromBuffer(std::move(bytecode));
  }
  // Checked before the loose file is read: a stream the package would refuse to read back is
  // not stored, and the loose file serves every run.
  const std::uint64_t size = isScript(assetName) ? data->buffer().size() : loose.size;
  if (canWrite() && size > packageInflateLimit) {
    if (refusedNames.insert(assetName).second)
      kit::console() << "Package error: " << assetName << " is not stored: its " << size
                     << " bytes are more than the " << packageInflateLimit
                     << " the package reads back; the loose file is served" << std::endl;
  } else if (canWrite()) {
    storeStream(assetName, data->buffer(), loose);
  } else if (packageStorage) {
    // A package on a read-only medium still serves its streams; edits are used but not kept.
    kit::console() << "Package error: " << assetName << " is not stored: the package is read-only"
                   << std::endl;
  }
  return data;
}

kit::DataSourceRef loadFromPackage(const std::string& assetName) {
  const kit::Activity loading({"while loading asset ", assetName});
  if (!packageStorage) return addToPackage(assetName);
  std::u16string name = streamName(assetName);
  // The stored-times record is no asset.
  if (name == kStoredTimesStream) return loadAssetFromDisk(assetName);
  std::unique_ptr<kit::storage::Stream> stream;
  try {
    if (name.size() <= 31) stream = packageStorage->openStream(name);
  } catch (const kit::storage::StorageError&) {
    // A package made in this run is for writing only.
  }
  if (!stream) return addToPackage(assetName);

  kit::FileStamp loose;
  std::string storedText;
  if (looseFileDiffers(assetName, loose, storedText)) {
    kit::console() << "Package updating " << assetName << "(" << loose.seconds << " vs "
                   << storedText << ")" << std::endl;
    stream.reset();
    // A refresh that fails (the loose file unreadable, say) counts as not newer. It fails before
    // it writes anything, so the stream still holds what it held and is served below.
    try {
      kit::DataSourceRef fresh = addToPackage(assetName);
      // A file source reads its file here; one too large to store is left to its reader, which
      // may refuse it unread (an image too large to decode).
      if (!refusedNames.count(assetName)) fresh->buffer();
      return fresh;
    } catch (const std::exception& e) {
      kit::console() << "Package error: " << assetName << " is not refreshed (" << e.what()
                     << "); the package's copy is served" << std::endl;
    }
  }

  std::string damage;
  try {
    if (!stream) stream = packageStorage->openStream(name);
    if (stream) return fromStored(assetName, *stream);
    damage = "the stream is gone";
  } catch (const std::exception& e) {
    damage = e.what();
  }
  stream.reset();
  kit::console() << "Package error: " << assetName << " is damaged in the package (" << damage
                 << ")" << std::endl;
  if (kit::findAsset(assetName).empty())
    throw kit::AssetLoadExc("Asset damaged in the package: " + assetName);
  return addToPackage(assetName);
}

void releasePackage() {
  packageStorage.reset();
  storedTimes.clear();
  timesErrorLogged = false;
  refusedNames.clear();
}

bool packageSourceStamp(const std::string& assetName, kit::FileStamp& source) {
  auto it = storedTimes.find(sourceRecordName(assetName));
  if (!packageStorage || it == storedTimes.end() || !it->second.exact) return false;
  source = kit::FileStamp{it->second.seconds, it->second.nanoseconds, it->second.size};
  return true;
}

void recordPackageSource(const std::string& assetName, const kit::FileStamp& source) {
  auto it = storedTimes.find(assetName);
  kit::FileStamp loose;
  if (!canWrite() || it == storedTimes.end() || !it->second.exact ||
      kit::findAsset(assetName, &loose).empty())
    return;
  const StoredTime& stored = it->second;
  if (stored.seconds != loose.seconds || stored.nanoseconds != loose.nanoseconds ||
      stored.size != loose.size)
    return;
  recordTime(sourceRecordName(assetName),
             StoredTime{source.seconds, true, source.nanoseconds, source.size});
}

std::int64_t packageTime() {
  return packageFileTime;
}

bool packageIsOpen() {
  return packageStorage != nullptr;
}
