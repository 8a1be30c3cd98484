// Storage and Stream over one locked compound file: the root's streams by name, reads through
// their chains, and appends that commit the structure after every write.
// Relies on kit/storage/image for reading, allocating and committing the structure.
#include "kit/storage/storage.h"

#include <algorithm>
#include <map>
#include <system_error>

#include "kit/storage/image.h"

namespace kit::storage {

using namespace format;

struct NameOrder {
  bool operator()(const std::u16string& a, const std::u16string& b) const {
    return compareNames(a, b) < 0;
  }
};

struct State {
  State(const std::filesystem::path& path, bool create) : file(path, create) {}
  ~State();

  File file;
  Image image;
  Access access = Access::ReadWrite;
  std::vector<std::u16string> openNames;
  bool failed = false;       // a write failed part-way: memory and disk may disagree
  bool deferred = false;     // writes wait for commit()
  bool uncommitted = false;  // the structure in memory is ahead of the file's
  PendingFree pending;       // what the file's structure holds until the next commit
  // Streams created since the last commit wait at the end of the root's children, found through
  // their positions here, and take their places in name order when the structure is written:
  // inserting each in its place at once would move every entry after it each time.
  std::map<std::u16string, std::size_t, NameOrder> added;
  // The whole mini stream, read in one go at the first read of a small stream so that each of
  // them is a copy rather than a read call per 64-byte mini sector; writes keep it current, and
  // it is dropped when the mini stream moves.
  std::vector<std::uint8_t> miniStream;
  bool miniStreamRead = false;
};

namespace {

// Puts the streams created since the last commit in their places.
void placeAdded(State& state) {
  if (state.added.empty()) return;
  auto& children = state.image.root.children;
  auto middle = children.end() - std::ptrdiff_t(state.added.size());
  auto order = [](const Entry& a, const Entry& b) { return compareNames(a.name, b.name) < 0; };
  std::sort(middle, children.end(), order);
  std::inplace_merge(children.begin(), middle, children.end(), order);
  state.added.clear();
}

void commitState(State& state) {
  placeAdded(state);
  commit(state.file, state.image, state.pending);
}

// Commits the structure after a write, or leaves it for commit() when commits are deferred.
void commitWrite(State& state) {
  if (state.deferred) {
    state.uncommitted = true;
    return;
  }
  commitState(state);
}

std::vector<Entry>::iterator findEntry(State& state, const std::u16string& name) {
  auto& children = state.image.root.children;
  auto placed = children.end() - std::ptrdiff_t(state.added.size());
  auto it = std::lower_bound(
      children.begin(), placed, name,
      [](const Entry& e, const std::u16string& n) { return compareNames(e.name, n) < 0; });
  if (it != placed && compareNames(it->name, name) == 0) return it;
  auto added = state.added.find(name);
  return added == state.added.end() ? children.end()
                                    : children.begin() + std::ptrdiff_t(added->second);
}

bool isOpen(const State& state, const std::u16string& name) {
  return std::any_of(state.openNames.begin(), state.openNames.end(),
                     [&](const std::u16string& n) { return compareNames(n, name) == 0; });
}

std::string narrow(const std::u16string& name) {
  return utf8FromUtf16(name);
}

void checkName(const std::u16string& name) {
  const std::string problem = streamNameProblem(name);
  if (!problem.empty())
    throw StorageError("stream name \"" + narrow(name) + "\" cannot be used: " + problem);
}

// Calls `piece(fileOffset, length, done)` for each contiguous extent of [position, end).
template <typename Piece>
void forExtents(const Image& image, const Entry& e, bool mini, std::uint64_t position,
                std::uint64_t end, Piece piece) {
  std::uint64_t done = 0;
  while (position < end) {
    std::uint64_t offset, room;
    if (mini) {
      std::uint64_t q = std::uint64_t(e.chain[position / kMiniSectorSize]) * kMiniSectorSize +
                        position % kMiniSectorSize;
      offset = sectorOffset(image.root.chain[q / kSectorSize]) + q % kSectorSize;
      room = kMiniSectorSize - position % kMiniSectorSize;
    } else {
      std::size_t first = position / kSectorSize, last = first;
      std::size_t lastNeeded = (end - 1) / kSectorSize;
      while (last < lastNeeded && e.chain[last + 1] == e.chain[last] + 1) ++last;
      offset = sectorOffset(e.chain[first]) + position % kSectorSize;
      room = (last - first + 1) * kSectorSize - position % kSectorSize;
    }
    std::uint64_t length = std::min(room, end - position);
    piece(offset, static_cast<std::size_t>(length), done);
    position += length;
    done += length;
  }
}

// Appends to `e`, or with `replaceAs` set, puts a stream of that name holding only these bytes in
// its place.
void appendBytes(State& state, Entry& e, const std::uint8_t* data, std::size_t count,
                 const std::u16string* replaceAs) {
  Image& image = state.image;
  PendingFree& pending = state.pending;
  const std::size_t miniStreamSectors = image.root.chain.size();
  Entry base = e;
  if (replaceAs) {
    // The old chain stays allocated, and on disk, until the commit that drops it.
    auto& freed = e.inMiniStream() ? pending.miniSectors : pending.sectors;
    freed.insert(freed.end(), e.chain.begin(), e.chain.end());
    base = Entry{};
    base.name = *replaceAs;
  }
  std::uint64_t oldSize = base.size, newSize = oldSize + count;
  bool mini = newSize < kMiniStreamCutoff;
  // The grown stream is built aside and takes the entry's place only once its data is on disk:
  // a failed write (a full disk, a file-size limit) leaves the stream as it was, never regular
  // sector ids under a mini-stream size.
  Entry grown = base;
  std::vector<std::uint8_t> moved;
  if (mini) {
    std::size_t needed = (newSize + kMiniSectorSize - 1) / kMiniSectorSize;
    reserveMiniSectors(state.file, image, static_cast<std::uint32_t>(needed - base.chain.size()),
                       pending);
    while (grown.chain.size() < needed) grown.chain.push_back(allocateMiniSector(image));
  } else {
    if (oldSize < kMiniStreamCutoff) {
      // Crossing the cutoff: the stream moves out of the mini stream onto regular sectors.
      moved.resize(oldSize);
      forExtents(image, base, true, 0, oldSize,
                 [&](std::uint64_t at, std::size_t n, std::uint64_t done) {
                   state.file.readAt(at, moved.data() + done, n);
                 });
      pending.miniSectors.insert(pending.miniSectors.end(), base.chain.begin(), base.chain.end());
      grown.chain.clear();
      moved.insert(moved.end(), data, data + count);
      data = moved.data();
      oldSize = 0;
    }
    std::size_t needed = (newSize + kSectorSize - 1) / kSectorSize;
    while (grown.chain.size() < needed) grown.chain.push_back(allocateSector(image));
    state.file.growTo(sectorOffset(image.sectorLimit));
  }
  grown.size = newSize;
  forExtents(image, grown, mini, oldSize, newSize,
             [&](std::uint64_t at, std::size_t n, std::uint64_t done) {
               state.file.writeAt(at, data + done, n);
             });
  if (image.root.chain.size() != miniStreamSectors) {
    state.miniStream.clear();
    state.miniStream.shrink_to_fit();
    state.miniStreamRead = false;
  } else if (mini && state.miniStreamRead) {
    for (std::uint64_t position = oldSize; position < newSize;) {
      std::uint64_t q = std::uint64_t(grown.chain[position / kMiniSectorSize]) * kMiniSectorSize +
                        position % kMiniSectorSize;
      std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(
          kMiniSectorSize - position % kMiniSectorSize, newSize - position));
      std::copy_n(data + (position - oldSize), n, state.miniStream.data() + q);
      position += n;
    }
  }
  e = std::move(grown);
  commitWrite(state);
}

// The mini stream's sectors whole, read with one call per run of contiguous sectors.
const std::vector<std::uint8_t>& miniStream(State& state) {
  if (state.miniStreamRead) return state.miniStream;
  const Entry& root = state.image.root;
  std::vector<std::uint8_t> bytes(root.chain.size() * kSectorSize);
  forExtents(state.image, root, false, 0, bytes.size(),
             [&](std::uint64_t at, std::size_t n, std::uint64_t done) {
               state.file.readAt(at, bytes.data() + done, n);
             });
  state.miniStream = std::move(bytes);
  state.miniStreamRead = true;
  return state.miniStream;
}

// Runs a write; after a failure the storage refuses further writes, since the structure in
// memory may then be ahead of the file.
template <typename Write>
void guardedWrite(State& state, Write write) {
  if (state.failed) throw StorageError(state.file.name() + ": an earlier write failed");
  try {
    write();
  } catch (...) {
    state.failed = true;
    throw;
  }
}

}  // namespace

State::~State() {
  if (uncommitted && !failed) {
    // A commit that fails here leaves what the last one wrote.
    try {
      commitState(*this);
    } catch (...) {
    }
  }
  file.sync();
}

Stream::Stream(std::shared_ptr<State> state, std::u16string name, bool writable, bool replacing)
    : state_(std::move(state)), name_(std::move(name)), writable_(writable), replacing_(replacing) {
  state_->openNames.push_back(name_);
}

Stream::~Stream() {
  if (replacing_) {
    // Released unwritten: the stream it replaces still goes, as for any created stream. A failure
    // here leaves the old stream, which is what the file held anyway.
    try {
      write(nullptr, 0);
    } catch (...) {
    }
  }
  auto& names = state_->openNames;
  names.erase(std::find(names.begin(), names.end(), name_));
}

std::uint64_t Stream::size() const {
  if (replacing_) return 0;
  auto it = findEntry(*state_, name_);
  return it == state_->image.root.children.end() ? 0 : it->size;
}

std::size_t Stream::read(void* out, std::size_t count) {
  if (writable_) throw StorageError(state_->file.name() + ": stream is open for writing only");
  auto it = findEntry(*state_, name_);
  if (it == state_->image.root.children.end() || position_ >= it->size) return 0;
  std::uint64_t end = std::min<std::uint64_t>(it->size, position_ + count);
  auto* bytes = static_cast<std::uint8_t*>(out);
  if (it->inMiniStream()) {
    // Mini sectors lie inside the mini stream's own sectors, so an extent's file offset maps
    // back to an offset in the copy of them.
    const std::vector<std::uint8_t>& mini = miniStream(*state_);
    const auto& rootChain = state_->image.root.chain;
    std::uint64_t position = position_, done = 0;
    while (position < end) {
      std::uint64_t q = std::uint64_t(it->chain[position / kMiniSectorSize]) * kMiniSectorSize +
                        position % kMiniSectorSize;
      std::size_t n = static_cast<std::size_t>(
          std::min<std::uint64_t>(kMiniSectorSize - position % kMiniSectorSize, end - position));
      if (q / kSectorSize >= rootChain.size() || q + n > mini.size())
        throw StorageError(state_->file.name() + ": mini sector outside the mini stream");
      std::copy_n(mini.data() + q, n, bytes + done);
      position += n;
      done += n;
    }
  } else {
    forExtents(state_->image, *it, false, position_, end,
               [&](std::uint64_t at, std::size_t n, std::uint64_t done) {
                 state_->file.readAt(at, bytes + done, n);
               });
  }
  std::size_t got = static_cast<std::size_t>(end - position_);
  position_ = end;
  return got;
}

void Stream::write(const void* data, std::size_t count) {
  if (!writable_) throw StorageError(state_->file.name() + ": stream is open for reading only");
  auto it = findEntry(*state_, name_);
  if ((replacing_ ? 0 : it->size) + count > 0xFFFFFFFFull)
    throw StorageError(state_->file.name() + ": stream would exceed 4 GB");
  if (count == 0 && !replacing_) return;
  guardedWrite(*state_, [&] {
    appendBytes(*state_, *it, static_cast<const std::uint8_t*>(data), count,
                replacing_ ? &name_ : nullptr);
  });
  replacing_ = false;
}

std::unique_ptr<Storage> Storage::create(const std::filesystem::path& path, Access access) {
  auto state = std::make_shared<State>(path, true);
  state->access = access == Access::ReadWrite ? Access::ReadWrite : Access::WriteOnly;
  state->image = emptyImage();
  try {
    kit::storage::commit(state->file, state->image, state->pending);
  } catch (const StorageError&) {
    // A file that never became a compound file (a full disk) would be refused by every later
    // open; removed while still locked, it is simply created again next time.
    std::error_code ec;
    std::filesystem::remove(path, ec);
    throw;
  }
  return std::unique_ptr<Storage>(new Storage(state));
}

std::unique_ptr<Storage> Storage::open(const std::filesystem::path& path) {
  auto state = std::make_shared<State>(path, false);
  state->access = state->file.writable() ? Access::ReadWrite : Access::ReadOnly;
  state->image = readImage(state->file);
  return std::unique_ptr<Storage>(new Storage(state));
}

Storage::~Storage() = default;

Access Storage::access() const {
  return state_->access;
}

std::unique_ptr<Stream> Storage::openStream(const std::u16string& name) {
  if (state_->access == Access::WriteOnly)
    throw StorageError(state_->file.name() + ": storage is open for writing only");
  auto it = findEntry(*state_, name);
  if (it == state_->image.root.children.end() || it->type != kTypeStream) return nullptr;
  if (isOpen(*state_, name))
    throw StorageError(state_->file.name() + ": stream \"" + narrow(name) + "\" is already open");
  return std::make_unique<Stream>(state_, it->name, false);
}

std::unique_ptr<Stream> Storage::createStream(const std::u16string& name) {
  checkName(name);
  if (state_->access == Access::ReadOnly)
    throw StorageError(state_->file.name() + ": storage is read-only");
  if (isOpen(*state_, name))
    throw StorageError(state_->file.name() + ": stream \"" + narrow(name) + "\" is already open");
  auto& children = state_->image.root.children;
  auto it = findEntry(*state_, name);
  if (it != children.end() && it->type != kTypeStream)
    throw StorageError(state_->file.name() + ": \"" + narrow(name) + "\" is a storage");
  // An existing stream is replaced by the stream's first write (or its release), so that a write
  // that fails, on a full disk say, leaves the old content rather than an empty stream.
  if (it != children.end()) return std::make_unique<Stream>(state_, name, true, true);
  guardedWrite(*state_, [&] {
    Entry e;
    e.name = name;
    children.push_back(std::move(e));
    state_->added.emplace(name, children.size() - 1);
    commitWrite(*state_);
  });
  return std::make_unique<Stream>(state_, name, true);
}

bool Storage::removeStream(const std::u16string& name) {
  if (state_->access == Access::ReadOnly)
    throw StorageError(state_->file.name() + ": storage is read-only");
  // Erasing moves the entries after it, so the added ones go to their places first.
  placeAdded(*state_);
  auto& children = state_->image.root.children;
  auto it = findEntry(*state_, name);
  if (it == children.end() || it->type != kTypeStream) return false;
  if (isOpen(*state_, name))
    throw StorageError(state_->file.name() + ": stream \"" + narrow(name) + "\" is already open");
  guardedWrite(*state_, [&] {
    // Its sectors stay where they are until the commit that drops the stream.
    auto& freed = it->inMiniStream() ? state_->pending.miniSectors : state_->pending.sectors;
    freed.insert(freed.end(), it->chain.begin(), it->chain.end());
    children.erase(it);
    commitWrite(*state_);
  });
  return true;
}

std::u16string Storage::storedName(const std::u16string& name) const {
  auto it = findEntry(*state_, name);
  return it != state_->image.root.children.end() && it->type == kTypeStream ? it->name
                                                                            : std::u16string();
}

void Storage::deferCommits() {
  state_->deferred = true;
}

void Storage::commit() {
  if (!state_->uncommitted) return;
  guardedWrite(*state_, [&] {
    commitState(*state_);
    state_->uncommitted = false;
  });
}

std::vector<std::u16string> Storage::streamNames() const {
  placeAdded(*state_);
  std::vector<std::u16string> names;
  for (const Entry& e : state_->image.root.children)
    if (e.type == kTypeStream) names.push_back(e.name);
  return names;
}

}  // namespace kit::storage
