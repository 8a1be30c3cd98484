// The bodies of the fuzz targets: each takes one input of bytes and feeds it to a reader of outside
// input. libFuzzer drives them in build-fuzz/; the normal tests replay the corpus through them.
#pragma once
#include <cstddef>
#include <cstdint>

namespace fuzz {

// A fault that a sanitizer cannot see (data lost or changed): ends the process so that both the
// fuzzer and the replaying test report it.
[[noreturn]] void fail(const char* what);

int storage(const std::uint8_t* data, std::size_t size);    // compound file: open, read, write
int meshFile(const std::uint8_t* data, std::size_t size);   // ".mesh" reader
int obj(const std::uint8_t* data, std::size_t size);        // Wavefront OBJ loader
int params(const std::uint8_t* data, std::size_t size);     // JSON tree and parameter sets
int voxelGrid(const std::uint8_t* data, std::size_t size);  // grids driven as a script drives them
int mp3(const std::uint8_t* data, std::size_t size);        // the sound layer's MP3 path

struct Target {
  const char* name;  // the corpus folder under tests/fuzz/corpus and tests/fuzz/regressions
  int (*run)(const std::uint8_t*, std::size_t);
};
constexpr Target kTargets[] = {{"storage", storage}, {"mesh_file", meshFile},   {"obj", obj},
                               {"params", params},   {"voxel_grid", voxelGrid}, {"mp3", mp3}};

}  // namespace fuzz
