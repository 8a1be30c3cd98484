// Draws the 24 splotch sprites ("splotch01_roots.jpg" ... "splotch04_galaxy.jpg") as 512 x 512
// JPEGs into the folder given as argument. Relies on themes.h for the art and kit/image to write.
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kit/image.h"
#include "themes.h"

namespace {

constexpr int kSize = 512;

struct Theme {
  const char* name;
  void (*draw)(splotch::Canvas&, int);
};

// In texture order: the scene walks through the themes as its zoom goes on.
const Theme kThemes[6] = {{"roots", splotch::drawRoots},   {"fish", splotch::drawFish},
                          {"leaves", splotch::drawLeaves}, {"birds", splotch::drawBirds},
                          {"human", splotch::drawHuman},   {"galaxy", splotch::drawGalaxy}};

void drawOne(const std::filesystem::path& folder, int index) {
  const Theme& theme = kThemes[index / 4];
  const int variant = index % 4 + 1;
  splotch::Canvas canvas(kSize);
  theme.draw(canvas, variant);
  kit::Surface8u surface(kSize, kSize, false);
  surface.pixels = canvas.finish(std::uint32_t(index));
  kit::writeJpg(folder / ("splotch0" + std::to_string(variant) + "_" + theme.name + ".jpg"),
                surface, 92);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-splotches OUTPUT_FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  // Each image depends only on its own index, so drawing them in parallel keeps the bytes fixed.
  auto worker = [&] {
    for (int i = next++; i < 24; i = next++) {
      try {
        drawOne(folder, i);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "make-splotches: %s\n", e.what());
        failed = true;
      }
    }
  };
  const unsigned count = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < count; ++i) threads.emplace_back(worker);
  for (std::thread& t : threads) t.join();
  return failed ? 1 : 0;
}
