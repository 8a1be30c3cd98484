// Compound files (the structured-storage format, version 3) holding flat streams: our own reader
// and writer, interchangeable with other readers and writers of the format.
//
// Storage::create() makes a new file open for writing only (or for reading and writing, when
// asked); Storage::open() opens an existing one for reading and writing (read only when the file
// cannot be written). Either holds an exclusive advisory lock until the Storage and every Stream
// from it are gone, so a second opener, in this process or another, gets StorageError. Streams
// live in the root storage under names of at most 31 UTF-16 code units, matched
// case-insensitively as the format does:
//
//   auto storage = kit::storage::Storage::open("tidal-embers.quon");
//   if (auto stream = storage->openStream(u"demo.s")) bytes.resize(stream->size()),
//   stream->read(..); storage->createStream(u"demo.s")->write(bytes.data(), bytes.size());  //
//   replaces the old one
//
// Every write reaches the file at once, new data before the directory and tables that point to
// it, so a process killed mid-write leaves every stream that was complete before readable. A
// writer of many streams defers that structure (deferCommits) and commits now and then: the data
// still goes to the file at once, into sectors the structure on disk does not use, and a kill
// leaves the file as the last commit made it.
// A damaged file (truncated, looping or cross-linked chains, a looping directory) fails to open
// with StorageError; nothing is written to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kit::storage {

struct StorageError : std::runtime_error {
  explicit StorageError(const std::string& what) : std::runtime_error(what) {}
};

enum class Access { ReadWrite, ReadOnly, WriteOnly };

struct State;

// One open stream; releasing it is destroying it. A stream opened for reading cannot be written
// and one created for writing cannot be read.
class Stream {
 public:
  Stream(std::shared_ptr<State> state, std::u16string name, bool writable, bool replacing = false);
  ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  std::uint64_t size() const;
  // Reads up to `count` bytes from the current position; gives the number read.
  std::size_t read(void* out, std::size_t count);
  // Appends `count` bytes; they are part of the file's structure when this returns.
  void write(const void* data, std::size_t count);

 private:
  std::shared_ptr<State> state_;
  std::u16string name_;
  bool writable_;
  bool replacing_;  // created over an existing stream and not yet written
  std::uint64_t position_ = 0;
};

class Storage {
 public:
  // `access` WriteOnly or ReadWrite.
  static std::unique_ptr<Storage> create(const std::filesystem::path& path,
                                         Access access = Access::WriteOnly);
  static std::unique_ptr<Storage> open(const std::filesystem::path& path);
  ~Storage();
  Storage(const Storage&) = delete;
  Storage& operator=(const Storage&) = delete;

  Access access() const;
  // nullptr when the root holds no such stream; StorageError when it cannot be read (write-only
  // storage, stream already open).
  std::unique_ptr<Stream> openStream(const std::u16string& name);
  // A new empty stream in place of any of that name; StorageError on a bad name, a read-only
  // storage, a stream already open or a failed write. The old stream stays in the file until the
  // new one's first write has succeeded (or it is released unwritten).
  std::unique_ptr<Stream> createStream(const std::u16string& name);
  // Removes the stream of that name; false when there is none. StorageError as for createStream.
  bool removeStream(const std::u16string& name);
  // The name as the root holds the stream that `name` finds (its letters' case may differ); empty
  // when there is none.
  std::u16string storedName(const std::u16string& name) const;
  // The root's streams in the format's name order.
  std::vector<std::u16string> streamNames() const;

  // From now on writes leave the directory and tables in memory until commit(), which writes
  // them once for all the writes since the last; the storage's end commits what is left. A
  // commit that fails leaves the file as the one before made it, and the storage refuses writes.
  void deferCommits();
  void commit();

 private:
  explicit Storage(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

// Stream names are UTF-16; callers name their streams in UTF-8. False when `utf8` is not UTF-8
// (a stray or missing continuation byte, an overlong form, a surrogate).
bool utf16FromUtf8(const std::string& utf8, std::u16string* utf16);
// An unpaired surrogate becomes U+FFFD.
std::string utf8FromUtf16(const std::u16string& utf16);
// Why `name` cannot name a stream (empty, over 31 code units, holding / \ : ! or NUL), or an empty
// string when it can.
std::string streamNameProblem(const std::u16string& name);

}  // namespace kit::storage
