// A package writer killed with SIGKILL at spread points (stream creation, data, directory, tables,
// header) leaves a file that opens with every finished stream intact, and the next writer
// finishes the rest. Relies on fork() for the writer and a pipe for what it has finished.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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
Buffer readBack(Storage& storage, int i, bool* present) {
  auto stream = storage.openStream(streamName(i));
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
          readBack(*storage, i, &present) != content(i) || !present)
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
      Buffer bytes = readBack(*storage, i, &present);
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
    EXPECT_EQ(readBack(*storage, i, &present), content(i)) << "stream " << i;
  }
}

}  // namespace
