// A package writer killed with SIGKILL at spread points (stream creation, data, directory, tables,
// header) or stopped before any one of its writes leaves a file that opens with every finished
// stream intact, and the next writer finishes the rest. Relies on fork() for the writer, a pipe
// for what it has finished and ptrace() to stop it at a chosen write.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "kit/storage/storage.h"
#include "tests/support/temp_dir.h"

using kit::Buffer;
using kit::storage::Storage;

namespace {

// Sizes either side of the mini-stream cutoff and of sector multiples, and enough streams for a
// directory of several sectors.
constexpr std::size_t kSizes[] = {1, 63, 700, 4095, 4096, 9000, 30000, 513, 2048, 65, 12000, 100};
constexpr int kStreams = sizeof kSizes / sizeof kSizes[0];

std::u16string streamName(int i) {
  std::string name = "stream-" + std::to_string(i) + ".bin";
  return std::u16string(name.begin(), name.end());
}

Buffer content(int i) {
  return testsupport::randomBytes(kSizes[i], 100 + i);
}

// What a stream holds now; `present` false when the package has no such stream.
Buffer readBack(Storage& storage, const std::u16string& name, bool* present) {
  auto stream = storage.openStream(name);
  *present = stream != nullptr;
  if (!stream) return {};
  Buffer bytes(stream->size());
  bytes.resize(stream->read(bytes.data(), bytes.size()));
  return bytes;
}

// The writer's run: stores every stream that is missing or differs, in appends of 300 bytes so
// that each stream passes through many commits, then stores stream `again` anew. Reports "b" i
// before a stream and "d" i once it is released, on `report`.
[[noreturn]] void writerRun(const std::filesystem::path& path, int again, int report) {
  try {
    auto storage = std::filesystem::exists(path) ? Storage::open(path) : Storage::create(path);
    auto store = [&](int i) {
      char begin[2] = {'b', static_cast<char>(i)};
      if (write(report, begin, 2) != 2) _exit(3);
      Buffer bytes = content(i);
      {
        auto stream = storage->createStream(streamName(i));
        for (std::size_t at = 0; at < bytes.size(); at += 300)
          stream->write(bytes.data() + at, std::min<std::size_t>(300, bytes.size() - at));
      }
      char done[2] = {'d', static_cast<char>(i)};
      if (write(report, done, 2) != 2) _exit(3);
    };
    for (int i = 0; i < kStreams; ++i) {
      bool present = false;
      // A create-only storage cannot be read; its streams are all new.
      if (storage->access() == kit::storage::Access::WriteOnly ||
          readBack(*storage, streamName(i), &present) != content(i) || !present)
        store(i);
    }
    store(again);
  } catch (const std::exception&) {
    _exit(2);
  }
  _exit(0);
}

struct RunResult {
  bool killed = false;
  std::set<int> finished;  // streams released before the kill
  int unfinished = -1;     // the stream being written at the kill, if any
};

RunResult runWriter(const std::filesystem::path& path, int again,
                    std::chrono::microseconds killAt) {
  int pipes[2];
  EXPECT_EQ(pipe(pipes), 0);
  pid_t child = fork();
  if (child == 0) {
    close(pipes[0]);
    writerRun(path, again, pipes[1]);
  }
  close(pipes[1]);
  RunResult result;
  if (killAt.count() > 0) {
    std::this_thread::sleep_for(killAt);
    result.killed = kill(child, SIGKILL) == 0;
  }
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  if (WIFEXITED(status)) {
    EXPECT_EQ(WEXITSTATUS(status), 0);
    result.killed = false;
  }
  char message[2];
  while (read(pipes[0], message, 2) == 2) {
    if (message[0] == 'b') result.unfinished = message[1];
    if (message[0] == 'd') {
      result.finished.insert(message[1]);
      result.unfinished = -1;
    }
  }
  close(pipes[0]);
  return result;
}

TEST(StorageKill, AKilledWriterLosesNothingFinishedAndTheNextRunCompletesTheRest) {
  testsupport::TempDir dir("storage-kill");
  const std::filesystem::path path = dir / "package.quon";

  // One whole run, timed, spreads the kills over the writing of every kind of structure.
  auto start = std::chrono::steady_clock::now();
  runWriter(dir / "timing.quon", 0, std::chrono::microseconds(0));
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);

  std::mt19937 random(29);
  std::set<int> complete;  // streams known to hold their whole content
  int kills = 0;
  // From run to run fewer streams are missing and the later runs mostly rewrite `again` (and free
  // its old chain), so the window for the kill narrows after every run that finished in time.
  double window = static_cast<double>(whole.count());
  for (int run = 0; run < 600 && kills < 110; ++run) {
    std::uniform_real_distribution<double> delay(1.0, std::max(2.0, window));
    RunResult result = runWriter(path, run % kStreams,
                                 std::chrono::microseconds(static_cast<long>(delay(random))));
    kills += result.killed;
    window = result.killed ? std::min(window * 1.2, double(whole.count())) : window * 0.6;
    if (!std::filesystem::exists(path)) continue;  // killed before the file existed
    SCOPED_TRACE("run " + std::to_string(run));
    auto storage = Storage::open(path);
    for (int i : result.finished) complete.insert(i);
    if (result.unfinished >= 0) complete.erase(result.unfinished);
    for (int i = 0; i < kStreams; ++i) {
      bool present = false;
      Buffer bytes = readBack(*storage, streamName(i), &present);
      if (complete.count(i)) {
        EXPECT_TRUE(present && bytes == content(i)) << "stream " << i << " lost";
      } else if (present) {
        // A stream cut short holds a prefix of what was being written.
        Buffer want = content(i);
        EXPECT_TRUE(bytes.size() <= want.size() &&
                    std::equal(bytes.begin(), bytes.end(), want.begin()))
            << "stream " << i << " holds bytes nobody wrote";
      }
    }
  }
  EXPECT_GE(kills, 100);

  RunResult last = runWriter(path, 0, std::chrono::microseconds(0));
  EXPECT_FALSE(last.killed);
  auto storage = Storage::open(path);
  for (int i = 0; i < kStreams; ++i) {
    bool present = false;
    EXPECT_EQ(readBack(*storage, streamName(i), &present), content(i)) << "stream " << i;
  }
}

// Runs `write` in a child traced from here and kills it as it enters its write call number
// `stop` (counting from 0), so the file holds exactly the writes before it. False when the child
// finished with fewer writes.
// A machine that refuses tracing (a container without ptrace) leaves the test nothing to stop.
constexpr int kNoTracing = 77;
bool tracingRefused = false;

bool killAtWrite(int stop, const std::function<void()>& write) {
  pid_t child = fork();
  if (child == 0) {
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(kNoTracing);
    raise(SIGSTOP);
    try {
      write();
    } catch (...) {
      _exit(2);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNoTracing) {
    tracingRefused = true;
    return false;
  }
  if (ptrace(PTRACE_SETOPTIONS, child, nullptr,
             reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL)) != 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    tracingRefused = true;
    return false;
  }
  int writes = 0, signal = 0;
  for (;;) {
    ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(long(signal)));
    signal = 0;
    if (waitpid(child, &status, 0) != child || WIFEXITED(status) || WIFSIGNALED(status)) break;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      signal = WSTOPSIG(status);  // an ordinary signal, passed on
      continue;
    }
    __ptrace_syscall_info info{};
    ptrace(PTRACE_GET_SYSCALL_INFO, child, reinterpret_cast<void*>(sizeof info), &info);
    if (info.op == PTRACE_SYSCALL_INFO_ENTRY && info.entry.nr == SYS_pwrite64 && writes++ == stop) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return true;
    }
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer failed";
  return false;
}

// A writer that stores a new stream of an existing package in appends, stopped before each of
// its writes in turn: every other stream stays whole, the new one holds a prefix of its bytes,
// and the next writer stores it whole. The layouts put an append where a partial commit is hard
// to read back: into mini sectors past the end of a mini stream that has just moved, and into
// sectors that the next FAT sector describes.
TEST(StorageKill, AWriterStoppedBeforeAnyOfItsWritesLeavesEveryStreamReadable) {
  struct Case {
    const char* what;
    std::size_t filler;  // stored before the writer runs
    std::size_t first, chunk;
    int appends;
  };
  const Case cases[] = {{"mini stream moves", 384, 64, 64, 12},
                        {"into the next FAT sector", 80000, 4096, 512, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir("storage-stop");
    const std::filesystem::path path = dir / "package.quon";
    const Buffer grown = testsupport::randomBytes(c.first + c.chunk * c.appends, 7);
    const Buffer filler = testsupport::randomBytes(c.filler, 8);
    const Buffer other = testsupport::textBytes(100, 9);
    {
      auto storage = Storage::create(path);
      storage->createStream(u"other")->write(other.data(), other.size());
      storage->createStream(u"filler")->write(filler.data(), filler.size());
    }
    const Buffer before = testsupport::readFile(path);
    for (int stop = 0;; ++stop) {
      testsupport::writeFile(path, before);
      bool killed = killAtWrite(stop, [&] {
        auto storage = Storage::open(path);
        auto stream = storage->createStream(u"grow");
        stream->write(grown.data(), c.first);
        for (int k = 0; k < c.appends; ++k)
          stream->write(grown.data() + c.first + k * c.chunk, c.chunk);
      });
      if (tracingRefused) GTEST_SKIP() << "this machine refuses ptrace";
      SCOPED_TRACE("stopped at write " + std::to_string(stop));
      try {
        auto storage = Storage::open(path);
        bool present = false;
        EXPECT_EQ(readBack(*storage, u"other", &present), other);
        EXPECT_EQ(readBack(*storage, u"filler", &present), filler);
        Buffer bytes = readBack(*storage, u"grow", &present);
        EXPECT_TRUE(bytes.size() <= grown.size() &&
                    std::equal(bytes.begin(), bytes.end(), grown.begin()))
            << "grow holds bytes nobody wrote";
        if (!killed) {
          EXPECT_EQ(bytes, grown);
        }
        storage->createStream(u"grow")->write(grown.data(), grown.size());
        storage.reset();
        storage = Storage::open(path);
        EXPECT_EQ(readBack(*storage, u"grow", &present), grown);
        EXPECT_EQ(readBack(*storage, u"filler", &present), filler);
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
      }
      if (!killed) break;
    }
  }
}

// With commits deferred, a writer stopped before any of its writes leaves the file as its last
// commit made it: streams replaced, created and removed since then are as they were before.
TEST(StorageKill, DeferredWritesStoppedAnywhereLeaveTheLastCommit) {
  testsupport::TempDir dir("storage-deferred");
  const std::filesystem::path path = dir / "package.quon";
  using Snapshot = std::map<std::u16string, Buffer>;
  Snapshot start = {{u"other", testsupport::textBytes(100, 1)},
                    {u"filler", testsupport::randomBytes(384, 2)},
                    {u"big", testsupport::randomBytes(9000, 3)}};
  {
    auto storage = Storage::create(path);
    for (const auto& [name, bytes] : start)
      storage->createStream(name)->write(bytes.data(), bytes.size());
  }
  // The first commit replaces one stream, adds one and removes one; the writer's end commits
  // a replacement past the cutoff and many small new streams, which move the mini stream.
  Snapshot first = start;
  first[u"other"] = testsupport::textBytes(700, 4);
  first[u"grow"] = testsupport::randomBytes(5000, 5);
  first.erase(u"filler");
  Snapshot last = first;
  last[u"big"] = testsupport::randomBytes(20000, 6);
  for (int i = 0; i < 12; ++i)
    last[u"s" + std::u16string(1, char16_t(u'a' + i % 26)) + char16_t(u'0' + i / 26)] =
        testsupport::randomBytes(100 + i, 10 + i);
  auto write = [](Storage& storage, const Snapshot& from, const Snapshot& to) {
    for (const auto& [name, bytes] : to) {
      auto it = from.find(name);
      if (it == from.end() || it->second != bytes)
        storage.createStream(name)->write(bytes.data(), bytes.size());
    }
    for (const auto& entry : from)
      if (!to.count(entry.first)) storage.removeStream(entry.first);
  };
  const Buffer before = testsupport::readFile(path);
  for (int stop = 0;; ++stop) {
    testsupport::writeFile(path, before);
    bool killed = killAtWrite(stop, [&] {
      auto storage = Storage::open(path);
      storage->deferCommits();
      write(*storage, start, first);
      storage->commit();
      write(*storage, first, last);
    });
    if (tracingRefused) GTEST_SKIP() << "this machine refuses ptrace";
    SCOPED_TRACE("stopped at write " + std::to_string(stop));
    try {
      auto storage = Storage::open(path);
      Snapshot found;
      for (const std::u16string& name : storage->streamNames()) {
        bool present = false;
        found[name] = readBack(*storage, name, &present);
      }
      EXPECT_TRUE(found == start || found == first || found == last);
      if (!killed) {
        EXPECT_TRUE(found == last);
        break;
      }
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
      break;
    }
  }
}

}  // namespace
