// The package's record of when each stream was stored: for each asset, the last write time and
// size of the loose file its stream was made from, kept in one private stream of the package.
//
// The stream's name starts with a control character, which no asset name has, and like every
// stream it is zlib-compressed. The compound file's own time fields of streams stay zero, so the
// times live here. A stream being stored is first recorded as unconfirmed, so a run killed while
// storing it leaves an entry that every loose file is newer than. Records written before the
// full time and size were kept hold whole seconds only; they still read, as inexact entries.
// A stream made from another file has a second record, under sourceRecordName(), with the time
// and size of that file when the stream was made.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "kit/storage/storage.h"

// The name of the private stream, u"\x05QuonStoredTimes".
extern const std::u16string kStoredTimesStream;
// The time of a stream whose store has begun and not yet ended: older than any loose file.
constexpr std::int64_t kUnconfirmedTime = INT64_MIN;

// What the package knows of the loose file a stream was made from.
struct StoredTime {
  std::int64_t seconds = 0;  // last write time in whole seconds since 1970, or kUnconfirmedTime
  bool exact = false;        // the nanoseconds and size below are known
  std::uint32_t nanoseconds = 0;
  std::uint64_t size = 0;
};

using StoredTimes = std::map<std::string, StoredTime>;

// The record of the file a stream was made from (a converted mesh's OBJ): the stream's name after
// a byte 0x01, which no asset name starts with, so a reader that does not know these records
// keeps them as it keeps any other.
std::string sourceRecordName(const std::string& assetName);

// The record held by `storage`; empty when there is none (a package from another writer, or one
// made before the record existed). Throws when it is there but damaged.
StoredTimes readStoredTimes(kit::storage::Storage& storage);
// Replaces the record; throws kit::storage::StorageError when it cannot be written.
void writeStoredTimes(kit::storage::Storage& storage, const StoredTimes& times);
