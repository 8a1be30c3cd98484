// The asset package "tidal-embers.quon": one zlib-compressed stream per asset in a compound file,
// refreshed from newer loose files. loadFromPackage() is how the whole program reads assets.
//
// A stream is refreshed when its loose file's last write time (to the nanosecond) or size differs
// from the one recorded when the stream was stored; a stream recorded in whole seconds only, or
// not at all, when its loose file is newer than that time (or the package file's own). A refresh
// that fails serves the stored bytes, and a script that does not compile is not stored. A stream
// that does not inflate cleanly, or inflates past packageInflateLimit, is damaged: its loose file
// is served and stored again, or without one the load fails. A loose file larger than that limit
// is not stored (said once per run) and is served from the loose file; a damaged stream in its
// place is removed. A read-only package serves its streams and an edited loose file, which it
// says once per run without storing it. A package that exists but cannot be opened (locked by
// another process, damaged, unreadable) is logged once and left untouched; every load then reads
// the loose file (a script compiled).
//
// Stream names are the asset names in UTF-16. The compound file matches them in either case, so a
// stream serves only the asset whose name it carries exactly: of two loose files whose names
// differ in case only, the one without the stream is read from its loose file and said once per
// run. An asset is stored at most once per run; stores are committed together now and then, at
// commitPackage() and at releasePackage(), so a long refresh costs time in proportion to what it
// stores, and a kill loses at most the stores since the last commit, which the next run makes
// again. A stop asked for during a refresh ends it between two streams (kit::app::Interrupted).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "kit/asset_folders.h"
#include "kit/data_source.h"

// Opens (or creates) the package; false when it could be neither opened nor created.
bool openPackage(const std::string& fileName);
// The asset's bytes, from the package or from its loose file; kit::AssetLoadExc when neither has
// it.
kit::DataSourceRef loadFromPackage(const std::string& assetName);
// Reads the loose file (a script compiled to bytecode), stores it in the package and returns it.
kit::DataSourceRef addToPackage(const std::string& assetName);
// The loose file through the asset folders; kit::AssetLoadExc when absent.
kit::DataSourceRef loadAssetFromDisk(const std::string& assetName);
// Writes what was stored since the last commit to the package file (the application's setup
// calls it once it has loaded everything).
void commitPackage();
// Commits and releases the package storage (the application's shutdown).
void releasePackage();

// The time and size of the file that the stored stream of `assetName` was made from (a converted
// mesh's OBJ), as recordPackageSource() recorded them; false when the package records none (every
// store of the stream drops the record until its maker records it again).
bool packageSourceStamp(const std::string& assetName, kit::FileStamp& source);
// Whether the asset was made from another file than the one of time and size `source` that it is
// made from now, so that it must be made again: the package records another source, or none
// while it could keep one, or its loose copy is not the one it stored (then it is made once more
// and recorded). Where the package can keep no record (none is open, it is read-only, the asset
// cannot be stored under its name), a loose copy older than the source counts, and one that only
// the package holds does not.
bool madeFromAnotherSource(const std::string& assetName, const kit::FileStamp& source);
// Records that the stream of `assetName`, just stored from its loose file, was made from a file
// of that time and size. Nothing is recorded when the stream was not stored from the loose file
// as it is now (the store failed, or the package cannot be written).
void recordPackageSource(const std::string& assetName, const kit::FileStamp& source);

// The package file's last write time in whole seconds, as recorded by openPackage().
std::int64_t packageTime();
// Whether a package storage is open.
bool packageIsOpen();
// The most bytes one stream may inflate to (kit::kMaxInflatedBytes, far above any asset); tests
// lower it.
extern std::size_t packageInflateLimit;
