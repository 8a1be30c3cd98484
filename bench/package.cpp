// Loading every asset of a package of about 10 MB through loadFromPackage, against plain zlib
// inflation of the same streams from memory; the ratio benchmarks report ours over plain, for the
// whole package and for the first reads after opening it (the music alone, the small streams).
// Relies on a scratch package built once per process from generated assets.
#include "resources/package.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <zlib.h>

#include <boost/filesystem.hpp>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <random>
#include <set>
#include <sstream>

#include "kit/asset_folders.h"
#include "kit/console.h"
#include "kit/storage/storage.h"

namespace fs = std::filesystem;

namespace {

struct Asset {
  std::string name;
  std::size_t size;
  kit::Buffer packed;
};

// The shape of the show's package: the music (incompressible), meshes, images and text.
class BenchPackage {
 public:
  BenchPackage() {
    root_ = fs::temp_directory_path() / ("quon_bench_package_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "assets");
    std::mt19937 engine(1);
    add("ashwren06.mp3", random(5 * 1024 * 1024, engine));
    for (int i = 0; i < 12; ++i) add("mesh" + std::to_string(i) + ".mesh", mesh(100000, engine));
    for (int i = 0; i < 30; ++i) add("splotch" + std::to_string(i) + ".jpg", random(40000, engine));
    for (int i = 0; i < 90; ++i) add("shader" + std::to_string(i) + ".frag", text(3000, engine));

    std::ostringstream quiet;
    kit::setConsoleStream(&quiet);
    kit::resetAssetDirectories();
    kit::addAssetDirectory(root_ / "assets");
    fs::current_path(root_);
    openPackage("bench.quon");
    for (const Asset& a : assets_) loadFromPackage(a.name);
    releasePackage();
    for (const Asset& a : assets_) fs::remove(root_ / "assets" / a.name);

    auto storage = kit::storage::Storage::open(root_ / "assets" / "bench.quon");
    for (Asset& a : assets_) {
      auto stream = storage->openStream(std::u16string(a.name.begin(), a.name.end()));
      a.packed.resize(stream->size());
      stream->read(a.packed.data(), a.packed.size());
    }
    storage.reset();
    openPackage("bench.quon");
  }
  ~BenchPackage() {
    releasePackage();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  const std::vector<Asset>& assets() const { return assets_; }
  std::uintmax_t fileSize() const { return fs::file_size(root_ / "assets" / "bench.quon"); }

 private:
  void add(const std::string& name, const kit::Buffer& bytes) {
    std::ofstream(root_ / "assets" / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    assets_.push_back({name, bytes.size(), {}});
  }
  static kit::Buffer random(std::size_t size, std::mt19937& engine) {
    kit::Buffer b(size);
    for (auto& x : b) x = static_cast<std::uint8_t>(engine());
    return b;
  }
  // Floats on a smooth surface: compressible about as well as real vertex data.
  static kit::Buffer mesh(std::size_t floats, std::mt19937& engine) {
    std::vector<float> values(floats);
    std::uniform_real_distribution<float> jitter(-0.01f, 0.01f);
    for (std::size_t i = 0; i < floats; ++i) values[i] = std::sin(i * 0.001f) + jitter(engine);
    const auto* p = reinterpret_cast<const std::uint8_t*>(values.data());
    return kit::Buffer(p, p + floats * sizeof(float));
  }
  static kit::Buffer text(std::size_t size, std::mt19937& engine) {
    static const char* const words[] = {"uniform ", "vec3 ",      "float ",     "gl_FragColor ",
                                        "= ",       "texture2D(", "normalize(", "); ",
                                        "\n",       "dot("};
    std::string s;
    while (s.size() < size) s += words[engine() % 10];
    return kit::Buffer(s.begin(), s.end());
  }

  fs::path root_;
  std::vector<Asset> assets_;
};

BenchPackage& benchPackage() {
  static BenchPackage package;
  return package;
}

double loadAll() {
  auto start = std::chrono::steady_clock::now();
  std::size_t total = 0;
  for (const Asset& a : benchPackage().assets()) total += loadFromPackage(a.name)->buffer().size();
  benchmark::DoNotOptimize(total);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double inflateAll() {
  auto start = std::chrono::steady_clock::now();
  kit::Buffer out;
  for (const Asset& a : benchPackage().assets()) {
    out.resize(a.size);
    uLongf length = out.size();
    uncompress(out.data(), &length, a.packed.data(), a.packed.size());
    benchmark::DoNotOptimize(out.data());
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LoadEveryAssetFromPackage(benchmark::State& state) {
  benchPackage();
  for (auto _ : state) loadAll();
  state.counters["package_MB"] = benchPackage().fileSize() / 1e6;
}
BENCHMARK(BM_LoadEveryAssetFromPackage)->Unit(benchmark::kMillisecond);

void BM_InflateSameStreamsFromMemory(benchmark::State& state) {
  benchPackage();
  for (auto _ : state) inflateAll();
}
BENCHMARK(BM_InflateSameStreamsFromMemory)->Unit(benchmark::kMillisecond);

void BM_PackageOverPlainInflateRatio(benchmark::State& state) {
  benchPackage();
  double package = 0, plain = 0;
  for (auto _ : state) {
    package += loadAll();
    plain += inflateAll();
  }
  state.counters["ratio"] = package / plain;
}
BENCHMARK(BM_PackageOverPlainInflateRatio)->Unit(benchmark::kMillisecond);

// Seconds of loading the assets that `pick` takes right after the package is opened, as a fresh
// process does, and of one-shot uncompress of the same streams into fresh buffers.
template <typename Pick>
void firstReads(Pick pick, double* package, double* plain) {
  releasePackage();
  openPackage("bench.quon");
  auto start = std::chrono::steady_clock::now();
  std::size_t total = 0;
  for (const Asset& a : benchPackage().assets())
    if (pick(a)) total += loadFromPackage(a.name)->buffer().size();
  auto middle = std::chrono::steady_clock::now();
  for (const Asset& a : benchPackage().assets()) {
    if (!pick(a)) continue;
    kit::Buffer out(a.size);
    uLongf length = out.size();
    uncompress(out.data(), &length, a.packed.data(), a.packed.size());
    total += length;
  }
  auto end = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(total);
  *package += std::chrono::duration<double>(middle - start).count();
  *plain += std::chrono::duration<double>(end - middle).count();
}

void BM_FirstReadOfTheMusicOverPlainRatio(benchmark::State& state) {
  benchPackage();
  double package = 0, plain = 0;
  for (auto _ : state)
    firstReads([](const Asset& a) { return a.size > 1000000; }, &package, &plain);
  state.counters["ratio"] = package / plain;
}
BENCHMARK(BM_FirstReadOfTheMusicOverPlainRatio)->Unit(benchmark::kMillisecond);

// The music's first read in a process of its own, as at start-up, where every page of the result
// is new: this executable runs only BM_FreshReadChild with QUON_BENCH_FRESH_READ set to "package"
// (open the package, time loadFromPackage) or "plain" (read the stream, time one-shot
// uncompress), and the child leaves its seconds in the file QUON_BENCH_FRESH_OUT names.
double freshReadSeconds(const char* side) {
  const fs::path out =
      fs::temp_directory_path() / ("quon_bench_fresh_" + std::to_string(::getpid()));
  const std::string command = std::string("QUON_BENCH_FRESH_READ=") + side +
                              " QUON_BENCH_FRESH_OUT=" + out.string() + " '" +
                              fs::read_symlink("/proc/self/exe").string() +
                              "' --benchmark_filter=BM_FreshReadChild >/dev/null 2>&1";
  double seconds = 0;
  if (std::system(command.c_str()) == 0) std::ifstream(out) >> seconds;
  std::error_code ec;
  fs::remove(out, ec);
  return seconds;
}

void BM_FirstReadOfTheMusicInAFreshProcessOverPlainRatio(benchmark::State& state) {
  benchPackage();
  releasePackage();  // the children open it
  double package = 0, plain = 0;
  for (auto _ : state) {
    package += freshReadSeconds("package");
    plain += freshReadSeconds("plain");
  }
  openPackage("bench.quon");
  state.counters["ratio"] = package / plain;
}
BENCHMARK(BM_FirstReadOfTheMusicInAFreshProcessOverPlainRatio)->Unit(benchmark::kMillisecond);

// The child's side of a fresh read (nothing without QUON_BENCH_FRESH_READ).
void BM_FreshReadChild(benchmark::State& state) {
  const char* side = std::getenv("QUON_BENCH_FRESH_READ");
  const char* out = std::getenv("QUON_BENCH_FRESH_OUT");
  double seconds = 0;
  if (side && out) {
    std::ostringstream quiet;
    kit::setConsoleStream(&quiet);
    kit::resetAssetDirectories();
    kit::addAssetDirectory(fs::current_path() / "assets");
    if (std::string(side) == "package") {
      openPackage("bench.quon");
      auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(loadFromPackage("ashwren06.mp3")->buffer().size());
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      releasePackage();
    } else {
      auto storage = kit::storage::Storage::open(fs::current_path() / "assets" / "bench.quon");
      auto stream = storage->openStream(u"ashwren06.mp3");
      kit::Buffer packed(stream->size());
      stream->read(packed.data(), packed.size());
      auto start = std::chrono::steady_clock::now();
      kit::Buffer inflated(5 * 1024 * 1024);
      uLongf length = inflated.size();
      uncompress(inflated.data(), &length, packed.data(), packed.size());
      benchmark::DoNotOptimize(inflated.data());
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::ofstream(out) << std::setprecision(9) << seconds;
    kit::setConsoleStream(nullptr);
  }
  for (auto _ : state) {
  }
}
BENCHMARK(BM_FreshReadChild)->Iterations(1);

void BM_FirstReadOfSmallStreamsOverPlainRatio(benchmark::State& state) {
  benchPackage();
  double package = 0, plain = 0;
  for (auto _ : state) firstReads([](const Asset& a) { return a.size < 10000; }, &package, &plain);
  state.counters["ratio"] = package / plain;
}
BENCHMARK(BM_FirstReadOfSmallStreamsOverPlainRatio)->Unit(benchmark::kMillisecond);

// A first start after `count` tiny assets were added (scripts loading that many tiny meshes): the
// seconds from opening the package to its release, every asset read once and stored. The loose
// files are made once per count, and read in an order unlike the package's name order.
std::set<int> smallStreamFolders;

fs::path smallStreamFolder(int count) {
  return fs::temp_directory_path() /
         ("quon_bench_small_" + std::to_string(::getpid()) + "_" + std::to_string(count));
}

double storeNewSmallStreams(int count) {
  const fs::path root = smallStreamFolder(count);
  auto name = [](int i) { return "tiny" + std::to_string(i) + ".mesh"; };
  if (smallStreamFolders.insert(count).second) {
    fs::remove_all(root);
    fs::create_directories(root / "assets");
    for (int i = 0; i < count; ++i)
      std::ofstream(root / "assets" / name(i), std::ios::binary)
          << "tiny mesh " << i << " " << std::string(std::size_t(40 + i % 50), char('a' + i % 26));
  }
  fs::remove(root / "assets" / "small.quon");
  // The program keeps freed heap as the launcher sets it, so the deflate state that every store
  // allocates and frees costs no page faults; without this the heap's trimming outweighs the
  // package's own work.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  std::ostringstream quiet;
  kit::setConsoleStream(&quiet);
  kit::resetAssetDirectories();
  kit::addAssetDirectory(root / "assets");
  const fs::path previous = fs::current_path();
  fs::current_path(root);
  auto start = std::chrono::steady_clock::now();
  openPackage("small.quon");
  for (int i = 0; i < count; ++i) {
    const int shuffled = int(std::int64_t(i) * 7919 % count);  // 7919 is prime to both counts
    benchmark::DoNotOptimize(loadFromPackage(name(shuffled))->buffer().size());
  }
  releasePackage();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  fs::current_path(previous);
  kit::setConsoleStream(nullptr);
  return seconds;
}

void removeSmallStreamFolders() {
  for (int count : smallStreamFolders) {
    std::error_code ec;
    fs::remove_all(smallStreamFolder(count), ec);
  }
  smallStreamFolders.clear();
}

void BM_StoreNewSmallStreams(benchmark::State& state) {
  const int count = int(state.range(0));
  double seconds = 0;
  for (auto _ : state) {
    const double once = storeNewSmallStreams(count);
    state.SetIterationTime(once);
    seconds += once;
  }
  state.counters["us_per_stream"] = 1e6 * seconds / (double(state.iterations()) * count);
  removeSmallStreamFolders();
}
BENCHMARK(BM_StoreNewSmallStreams)
    ->Arg(2000)
    ->Arg(20000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Storing grows in proportion to the streams stored: the ratio of 20,000 to 2,000 must stay
// under 12 (10 is exact proportion).
void BM_StoreTenTimesTheSmallStreamsRatio(benchmark::State& state) {
  double few = 0, many = 0;
  for (auto _ : state) {
    few += storeNewSmallStreams(2000);
    many += storeNewSmallStreams(20000);
  }
  state.counters["ratio"] = many / few;
  removeSmallStreamFolders();
}
BENCHMARK(BM_StoreTenTimesTheSmallStreamsRatio)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
