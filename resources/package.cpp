// The asset package: one zlib stream per asset in a compound file, kept fresh from the loose files
// by the times recorded for its streams. Relies on kit::storage, compression, asset folders, boost.
#include "resources/package.h"

#include <algorithm>
#include <boost/filesystem.hpp>
#include <chrono>
#include <cstdio>
#include <memory>
#include <set>

#include "kit/activity.h"
#include "kit/app/launcher.h"
#include "kit/asset_folders.h"
#include "kit/compression.h"
#include "kit/console.h"
#include "kit/storage/storage.h"
#include "resources/package_times.h"
#include "resources/script_compile.h"

namespace bfs = boost::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// A commit writes the whole directory and the stored-times record, so a long refresh commits
// after this long, or after as many stores as half the streams recorded (at least
// kCommitStores), and never spends more than a tenth of its time on commits. A kill loses the
// stores since the last commit.
constexpr Clock::duration kCommitEvery = std::chrono::milliseconds(250);
constexpr std::size_t kCommitStores = 256;
// Stores that follow each other this closely are one refresh; one that has gone on for long
// looks between two streams, this often, whether it has been asked to stop.
constexpr Clock::duration kRefreshGap = std::chrono::milliseconds(500);
constexpr Clock::duration kBusyAfter = std::chrono::milliseconds(200);
constexpr Clock::duration kStopPollEvery = std::chrono::milliseconds(50);

std::unique_ptr<kit::storage::Storage> packageStorage;
std::int64_t packageFileTime = 0;
// When each stream's loose file was last written, as far as the package records it.
StoredTimes storedTimes;
// The record in memory is ahead of the one in the package.
bool timesChanged = false;
// A failed write leaves the storage refusing every later one, so that is said once per run and
// no later store is tried.
bool timesErrorLogged = false;
bool writesFailed = false;
// Assets stored in this run: a later request in the run is served from the stream.
std::set<std::string> storedThisRun;
// Assets kept out of the package in this run (by their name, or a loose file too large to read
// back), said once each.
std::set<std::string> refusedThisRun;
Clock::time_point lastCommit, lastStopPoll, refreshStart, lastStore;
Clock::duration lastCommitTook{};
std::size_t storesSinceCommit = 0;

// The asset's UTF-8 name as UTF-16; empty when the name is no UTF-8.
std::u16string streamName(const std::string& assetName) {
  std::u16string name;
  if (!kit::storage::utf16FromUtf8(assetName, &name)) name.clear();
  return name;
}

// How packages written before stream names were UTF-16 named the asset: each byte widened to one
// code unit with sign extension (ASCII stays, 0x80-0xFF became U+FF80-U+FFFF).
std::u16string earlierStreamName(const std::string& assetName) {
  std::u16string name;
  for (char c : assetName)
    name.push_back(static_cast<char16_t>(static_cast<std::int16_t>(static_cast<signed char>(c))));
  return name;
}

// Why the asset can have no stream, or empty.
std::string nameProblem(const std::string& assetName, const std::u16string& name) {
  if (name.empty() && !assetName.empty()) return "its name is not UTF-8";
  return kit::storage::streamNameProblem(name);
}

void refuseOnce(const std::string& assetName, const std::string& why) {
  if (refusedThisRun.insert(assetName).second)
    kit::console() << "Package error: " << assetName << " is not stored: " << why << std::endl;
}

bool isScript(const std::string& assetName) {
  std::string file = assetName.substr(assetName.find_last_of('/') + 1);
  std::size_t dot = file.find_last_of('.');
  return dot != std::string::npos && file.compare(dot, std::string::npos, ".s") == 0;
}

bool canWrite() {
  return packageStorage && packageStorage->access() != kit::storage::Access::ReadOnly;
}

// A time to the nanosecond, for two that fall in the same second.
std::string preciseTime(std::int64_t seconds, std::uint32_t nanoseconds) {
  char fraction[16];
  std::snprintf(fraction, sizeof fraction, ".%09u", static_cast<unsigned>(nanoseconds));
  return std::to_string(seconds) + fraction;
}

bool sameStamp(const kit::FileStamp& a, const kit::FileStamp& b) {
  return a.seconds == b.seconds && a.nanoseconds == b.nanoseconds && a.size == b.size;
}

// Whether the package's record of the asset's loose file is that of `loose`, to the nanosecond
// and byte: the stream was stored from the loose file as it is now.
bool recordedAs(const std::string& assetName, const kit::FileStamp& loose) {
  auto it = storedTimes.find(assetName);
  return it != storedTimes.end() && it->second.exact &&
         sameStamp(loose,
                   kit::FileStamp{it->second.seconds, it->second.nanoseconds, it->second.size});
}

// A loose file's time and a recorded one, as the log shows them: to the nanosecond when they
// fall in the same second (the texts are left as they are otherwise).
void showWithinASecond(const kit::FileStamp& loose, const StoredTime& stored,
                       std::string& looseText, std::string& storedText) {
  if (!stored.exact || loose.seconds != stored.seconds) return;
  looseText = preciseTime(loose.seconds, loose.nanoseconds);
  storedText = preciseTime(stored.seconds, stored.nanoseconds);
}

// What the package records of the asset's loose file, as the log shows it.
std::string recordedTime(const std::string& assetName) {
  auto it = storedTimes.find(assetName);
  if (it == storedTimes.end()) return std::to_string(packageFileTime);
  if (it->second.seconds == kUnconfirmedTime) return "no recorded time";
  return std::to_string(it->second.seconds);
}

// Whether the loose file differs from what its stream was made from, and the two times the log
// shows. A stream recorded with its loose file's full time and size is refreshed when either
// differs, so an older file put back (a backup restored, an edit undone within the second) is
// taken too; within one second the times show their nanoseconds, or, those equal, the sizes. One
// recorded in whole seconds only, or not at all (a package written by another tool, or before the
// record), is refreshed when its loose file is newer than that time or the package file's own.
// Any failure counts as not differing.
bool looseFileDiffers(const std::string& assetName, kit::FileStamp& loose, std::string& looseText,
                      std::string& storedText) {
  try {
    if (kit::findAsset(assetName, &loose).empty()) return false;
    looseText = std::to_string(loose.seconds);
    storedText = recordedTime(assetName);
    auto it = storedTimes.find(assetName);
    if (it == storedTimes.end()) return loose.seconds > packageFileTime;
    const StoredTime& stored = it->second;
    if (!stored.exact) return loose.seconds > stored.seconds;
    if (loose.seconds != stored.seconds) return true;
    if (loose.nanoseconds != stored.nanoseconds) {
      showWithinASecond(loose, stored, looseText, storedText);
      return true;
    }
    if (loose.size == stored.size) return false;
    looseText += ", " + std::to_string(loose.size) + " bytes";
    storedText += ", " + std::to_string(stored.size) + " bytes";
    return true;
  } catch (...) {
    return false;
  }
}

void recordTime(const std::string& assetName, const StoredTime& time) {
  storedTimes[assetName] = time;
  timesChanged = true;
}

void sayWritesFailed(const std::string& why) {
  if (!timesErrorLogged)
    kit::console() << "Package error: the stored times are not written: " << why << std::endl;
  timesErrorLogged = true;
}

// Writes the record and the structure of every stream stored since the last commit, as one
// commit: a kill leaves the package as this commit or the one before made it, each stream in it
// whole and recorded with the time of the file it was made from.
void commitStores() {
  if (!packageStorage || packageStorage->access() == kit::storage::Access::ReadOnly || writesFailed)
    return;
  const Clock::time_point start = Clock::now();
  try {
    if (timesChanged) writeStoredTimes(*packageStorage, storedTimes);
    timesChanged = false;
    packageStorage->commit();
  } catch (const std::exception& e) {
    writesFailed = true;
    sayWritesFailed(e.what());
  }
  lastCommit = Clock::now();
  lastCommitTook = lastCommit - start;
  storesSinceCommit = 0;
}

void commitWhenDue() {
  const bool many = ++storesSinceCommit >= std::max(kCommitStores, storedTimes.size() / 2);
  const Clock::duration since = Clock::now() - lastCommit;
  if ((many || since >= kCommitEvery) && since >= 10 * lastCommitTook) commitStores();
}

// A stop asked for during a refresh (a signal, the close box, Escape or q) ends it between two
// streams, what was stored so far committed; the launcher then shuts down.
void stopIfAsked() {
  const Clock::time_point now = Clock::now();
  if (now - lastStore > kRefreshGap) refreshStart = now;
  lastStore = now;
  if (now - refreshStart < kBusyAfter || now - lastStopPoll < kStopPollEvery) return;
  lastStopPoll = now;
  if (!kit::app::quitRequestedWhileBusy()) return;
  commitStores();
  throw kit::app::Interrupted("Package refresh interrupted; what was stored so far is kept");
}

// Why the asset cannot be stored under its name (one that no stream can have, or whose stream
// was made from another loose file, one whose name differs in case only); empty when it can.
std::string storeRefusal(const std::string& assetName, const std::u16string& name) {
  const std::string problem = nameProblem(assetName, name);
  if (!problem.empty()) return problem;
  // Names match in either case in a compound file, so two such loose files would share a stream.
  const std::u16string stored = packageStorage->storedName(name);
  const std::string storedAsset = kit::storage::utf8FromUtf16(stored);
  if (!stored.empty() && stored != name && !kit::findAsset(storedAsset).empty())
    return storedAsset +
           " differs from it only in case, and the package would hold one stream for both; it "
           "is read from its loose file";
  return "";
}

// Forgets what the package records of the asset's stream: its loose file and its source.
void forgetRecords(const std::string& assetName) {
  storedTimes.erase(assetName);
  storedTimes.erase(sourceRecordName(assetName));
  timesChanged = true;
}

// Stores the bytes made from a loose file of the given time and size. The stream counts as
// unconfirmed until it is whole, so a failed store is refreshed by the next run, and it is made
// from nothing known until recordPackageSource() says so. An asset that cannot be stored under
// its name is said once per run and leaves the package as it is.
void storeStream(const std::string& assetName, const kit::Buffer& bytes,
                 const kit::FileStamp& loose) {
  const std::u16string name = streamName(assetName);
  const std::string refusal = storeRefusal(assetName, name);
  if (!refusal.empty()) return refuseOnce(assetName, refusal);
  const std::u16string stored = packageStorage->storedName(name);
  const std::string storedAsset = kit::storage::utf8FromUtf16(stored);
  const bool otherCase = !stored.empty() && stored != name;
  if (writesFailed) return;
  storedTimes.erase(sourceRecordName(assetName));
  recordTime(assetName, StoredTime{kUnconfirmedTime});
  try {
    auto stream = packageStorage->createStream(name);
    kit::Buffer packed = kit::compressBuffer(bytes, 6);
    try {
      stream->write(packed.data(), packed.size());
    } catch (const kit::storage::StorageError& e) {
      // The storage refuses every later write: this run stores nothing more.
      kit::console() << "Package error: " << assetName << " is not stored: " << e.what()
                     << std::endl;
      writesFailed = true;
      return sayWritesFailed(e.what());
    }
    kit::console() << "Compressed: " << assetName << " " << bytes.size() << " to " << packed.size()
                   << " bytes" << std::endl;
    // A package written before names were UTF-16 may hold the asset under its earlier name too.
    const std::u16string earlier = earlierStreamName(assetName);
    if (earlier != name && packageStorage->storedName(earlier) == earlier)
      packageStorage->removeStream(earlier);
  } catch (const std::exception& e) {
    kit::console() << "Package error: " << assetName << " is not stored: " << e.what() << std::endl;
    return;
  }
  // A file renamed in case only: the stream now carries the new name, and the old record goes.
  if (otherCase) forgetRecords(storedAsset);
  recordTime(assetName, StoredTime{loose.seconds, true, loose.nanoseconds, loose.size});
  storedThisRun.insert(assetName);
  commitWhenDue();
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
  releasePackage();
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
      // Readable at once, so that what this run stores is read back rather than stored again.
      packageStorage =
          kit::storage::Storage::create(path.string(), kit::storage::Access::ReadWrite);
      packageFileTime = bfs::last_write_time(path);
    }
  } catch (const std::exception& e) {
    // The package stays as it is, so nothing it held is lost; the show reads loose files.
    packageStorage.reset();
    kit::console() << "Package error: " << e.what() << "; reading loose files" << std::endl;
    return false;
  }
  packageStorage->deferCommits();
  lastCommit = Clock::now();
  lastCommitTook = Clock::duration::zero();
  storesSinceCommit = 0;
  // The run's first store begins a refresh of its own.
  lastStore = Clock::time_point();
  try {
    storedTimes = readStoredTimes(*packageStorage);
  } catch (const std::exception& e) {
    // Without the record every stream is compared with the package file's time.
    storedTimes.clear();
    kit::console() << "Package error: the stored times are damaged (" << e.what() << ")"
                   << std::endl;
  }
  return true;
}

kit::DataSourceRef loadAssetFromDisk(const std::string& assetName) {
  return kit::loadAsset(assetName);
}

kit::DataSourceRef addToPackage(const std::string& assetName) {
  if (canWrite()) stopIfAsked();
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
    refuseOnce(assetName, "its " + std::to_string(size) + " bytes are more than the " +
                              std::to_string(packageInflateLimit) +
                              " the package reads back; the loose file is served");
  } else if (canWrite()) {
    storeStream(assetName, data->buffer(), loose);
  } else if (packageStorage) {
    // A package on a read-only medium still serves its streams; edits are used but not kept.
    refuseOnce(assetName, "the package is read-only");
  }
  return data;
}

kit::DataSourceRef loadFromPackage(const std::string& assetName) {
  const kit::Activity loading({"while loading asset ", assetName});
  if (!packageStorage) return addToPackage(assetName);
  const std::u16string name = streamName(assetName);
  // The stored-times record is no asset.
  if (name == kStoredTimesStream) return loadAssetFromDisk(assetName);
  // A name that no stream can have is read from its loose file; addToPackage says why.
  if (!nameProblem(assetName, name).empty()) return addToPackage(assetName);
  std::u16string found = packageStorage->storedName(name);
  if (found.empty()) {
    // A package written before names were UTF-16 holds a name beyond ASCII under its earlier
    // spelling: served while no loose file is there, which is stored in its place otherwise.
    const std::u16string earlier = earlierStreamName(assetName);
    if (earlier == name || packageStorage->storedName(earlier) != earlier ||
        !kit::findAsset(assetName).empty())
      return addToPackage(assetName);
    found = earlier;
  } else if (found != name) {
    // The stream was made from a file whose name differs in case only, and never stands in for
    // this one. With that file gone, this one took its place (a rename) and is stored in its
    // stead; with both there, addToPackage reads this one and says why it is not stored.
    const std::string other = kit::storage::utf8FromUtf16(found);
    kit::FileStamp loose;
    if (!refusedThisRun.count(assetName) && !kit::findAsset(assetName, &loose).empty() &&
        kit::findAsset(other).empty()) {
      std::string looseText = std::to_string(loose.seconds), storedText = recordedTime(other);
      auto it = storedTimes.find(other);
      if (it != storedTimes.end()) showWithinASecond(loose, it->second, looseText, storedText);
      kit::console() << "Package updating " << assetName << "(" << looseText << " vs " << storedText
                     << " of " << other << ")" << std::endl;
    }
    return addToPackage(assetName);
  }
  std::unique_ptr<kit::storage::Stream> stream;
  try {
    stream = packageStorage->openStream(found);
  } catch (const kit::storage::StorageError&) {
    // The stream is open already (a nested load of the same asset): the loose file serves.
  }
  if (!stream) return addToPackage(assetName);

  kit::FileStamp loose;
  std::string looseText, storedText;
  // What this run stored is current for the rest of it, even if its file changes meanwhile: the
  // next run sees the change.
  if (!storedThisRun.count(assetName) &&
      looseFileDiffers(assetName, loose, looseText, storedText)) {
    // An asset kept out of the package is said once a run; its later loads take the loose file.
    if (!refusedThisRun.count(assetName))
      kit::console() << "Package updating " << assetName << "(" << looseText << " vs " << storedText
                     << ")" << std::endl;
    stream.reset();
    // A refresh that fails (the loose file unreadable, say) counts as not newer. It fails before
    // it writes anything, so the stream still holds what it held and is served below.
    try {
      kit::DataSourceRef fresh = addToPackage(assetName);
      // A file source reads its file here; one too large to store is left to its reader, which
      // may refuse it unread (an image too large to decode).
      if (loose.size <= packageInflateLimit) fresh->buffer();
      return fresh;
    } catch (const kit::app::Interrupted&) {
      throw;
    } catch (const std::exception& e) {
      kit::console() << "Package error: " << assetName << " is not refreshed (" << e.what()
                     << "); the package's copy is served" << std::endl;
    }
  }

  std::string damage;
  try {
    if (!stream) stream = packageStorage->openStream(found);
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
  kit::DataSourceRef data = addToPackage(assetName);
  // A loose file that the package refuses (too large to read back) leaves the damaged stream
  // dead: it goes, so that later runs only say the refusal.
  if (refusedThisRun.count(assetName) && canWrite() && !writesFailed) {
    try {
      packageStorage->removeStream(found);
      forgetRecords(assetName);
      commitWhenDue();
    } catch (const std::exception& e) {
      kit::console() << "Package error: " << assetName << " is not removed: " << e.what()
                     << std::endl;
    }
  }
  return data;
}

void commitPackage() {
  commitStores();
}

void releasePackage() {
  commitStores();
  packageStorage.reset();
  storedTimes.clear();
  timesChanged = false;
  timesErrorLogged = false;
  writesFailed = false;
  storedThisRun.clear();
  refusedThisRun.clear();
}

bool packageSourceStamp(const std::string& assetName, kit::FileStamp& source) {
  auto it = storedTimes.find(sourceRecordName(assetName));
  if (!packageStorage || it == storedTimes.end() || !it->second.exact) return false;
  source = kit::FileStamp{it->second.seconds, it->second.nanoseconds, it->second.size};
  return true;
}

bool madeFromAnotherSource(const std::string& assetName, const kit::FileStamp& source) {
  const bool canRecord =
      canWrite() && !writesFailed && storeRefusal(assetName, streamName(assetName)).empty();
  kit::FileStamp made, loose;
  const bool hasLoose = !kit::findAsset(assetName, &loose).empty();
  if (packageSourceStamp(assetName, made)) {
    if (!sameStamp(made, source)) return true;
    // A loose copy other than the one stored was made elsewhere (a run without the package, or
    // by hand), from a source the package does not know.
    return canRecord && hasLoose && !recordedAs(assetName, loose);
  }
  if (canRecord) return true;
  if (!hasLoose) return false;
  return source.seconds > loose.seconds ||
         (source.seconds == loose.seconds && source.nanoseconds > loose.nanoseconds);
}

void recordPackageSource(const std::string& assetName, const kit::FileStamp& source) {
  kit::FileStamp loose;
  if (!canWrite() || kit::findAsset(assetName, &loose).empty() || !recordedAs(assetName, loose))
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
