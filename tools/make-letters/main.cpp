// Writes the 26 solid lower-case letters f_a.obj ... f_z.obj into the folder given as argument.
// Relies on glyph_strokes, outline and letter_mesh for the font, its outlines and the slabs.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "derived_assets.h"
#include "glyph_strokes.h"
#include "letter_mesh.h"
#include "outline.h"

namespace {

constexpr double kGridCell = 0.004;    // outline tracing grid, glyph units
constexpr double kTolerance = 0.0008;  // how far a simplified outline may stray
constexpr double kDepth = 0.2;         // slab thickness
constexpr double kBevel = 0.02;        // width of the edges' chamfers

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-letters OUTPUT_FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::vector<std::string> converted;
  for (char c = 'a'; c <= 'z'; ++c) converted.push_back(std::string("f_") + c + ".mesh");
  if (!dropDerivedAssets(folder, converted, "make-letters")) return 1;
  try {
    for (char c = 'a'; c <= 'z'; ++c) {
      const auto loops = strokeOutline(glyphStrokes(c), kPenRadius, kGridCell, kTolerance);
      const LetterMesh mesh = extrudeLetter(loops, kDepth, kBevel);
      writeObj(mesh, folder / (std::string("f_") + c + ".obj"));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-letters: %s\n", e.what());
    return 1;
  }
  return 0;
}
