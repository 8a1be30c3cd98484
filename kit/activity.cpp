// The activity record: a small stack of texts per thread, written only by its own thread under a
// sequence count, so that another thread can take a whole copy and a signal handler on the same
// thread can read it without waiting. Relies on C++ atomics and thread-local storage.
#include "kit/activity.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace kit {

namespace {

constexpr int kKept = 8;
constexpr std::size_t kTextSize = 256;

struct Entry {
  Activity::Kind kind;
  char text[kTextSize];
};

// Constant-initialised, so that a signal handler reaches it without any set-up.
struct Record {
  // Odd while its thread changes it.
  std::atomic<unsigned> version{0};
  std::atomic<int> depth{0};
  Entry entries[kKept]{};
};

thread_local Record ownRecord;
std::atomic<Record*> sharedRecord{nullptr};

static_assert(std::atomic<unsigned>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "signal handlers read the record");

void beginChange(Record& record) {
  record.version.store(record.version.load(std::memory_order_relaxed) + 1,
                       std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void endChange(Record& record) {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  record.version.store(record.version.load(std::memory_order_relaxed) + 1,
                       std::memory_order_release);
}

// Appends `text` to `out` (of `size`, `length` used), keeping room for the NUL.
void append(char* out, std::size_t size, std::size_t& length, const char* text) {
  for (; *text && length + 1 < size; ++text) out[length++] = *text;
  out[length] = '\0';
}

// Copies `record` into `copy`: directly for the thread's own, which cannot change while its
// thread reads it; for another thread's, retried until no change came between.
bool take(const Record& record, Record& copy, bool own) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const unsigned before = record.version.load(std::memory_order_acquire);
    if (!own && (before & 1u)) continue;
    const int depth = std::min(record.depth.load(std::memory_order_relaxed), kKept);
    copy.depth.store(depth, std::memory_order_relaxed);
    for (int i = 0; i < depth; ++i) {
      copy.entries[i].kind = record.entries[i].kind;
      std::memcpy(copy.entries[i].text, record.entries[i].text, kTextSize);
      copy.entries[i].text[kTextSize - 1] = '\0';
    }
    std::atomic_thread_fence(std::memory_order_acquire);
    if (own || record.version.load(std::memory_order_relaxed) == before) return true;
  }
  return false;
}

}  // namespace

Activity::Activity(std::initializer_list<std::string_view> parts, Kind kind) {
  Record& record = ownRecord;
  const int depth = record.depth.load(std::memory_order_relaxed);
  beginChange(record);
  if (depth < kKept) {
    Entry& entry = record.entries[depth];
    entry.kind = kind;
    std::size_t length = 0;
    for (std::string_view part : parts) {
      const std::size_t n = std::min(part.size(), kTextSize - 1 - length);
      std::memcpy(entry.text + length, part.data(), n);
      length += n;
    }
    entry.text[length] = '\0';
  }
  record.depth.store(depth + 1, std::memory_order_relaxed);
  endChange(record);
}

Activity::~Activity() {
  Record& record = ownRecord;
  beginChange(record);
  record.depth.store(record.depth.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
  endChange(record);
}

void shareActivities() {
  sharedRecord.store(&ownRecord, std::memory_order_release);
}

std::size_t describeActivities(char* out, std::size_t size) {
  if (size == 0) return 0;
  out[0] = '\0';
  static thread_local Record copy;
  Record* shared = sharedRecord.load(std::memory_order_acquire);
  const bool own =
      ownRecord.depth.load(std::memory_order_relaxed) > 0 || !shared || shared == &ownRecord;
  if (!take(own ? ownRecord : *shared, copy, own)) return 0;
  std::size_t length = 0;
  for (int i = copy.depth.load(std::memory_order_relaxed) - 1; i >= 0; --i) {
    append(out, size, length, copy.entries[i].text);
    if (i > 0) append(out, size, length, ", ");
  }
  return length;
}

std::size_t describeSharedWork(char* out, std::size_t size) {
  if (size == 0) return 0;
  out[0] = '\0';
  Record* shared = sharedRecord.load(std::memory_order_acquire);
  static thread_local Record copy;
  if (!shared || !take(*shared, copy, shared == &ownRecord)) return 0;
  const int depth = copy.depth.load(std::memory_order_relaxed);
  if (depth == 0 || copy.entries[depth - 1].kind != Activity::Work) return 0;
  std::size_t length = 0;
  append(out, size, length, copy.entries[depth - 1].text);
  return length;
}

}  // namespace kit
