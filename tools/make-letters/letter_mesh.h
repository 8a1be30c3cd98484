// A solid letter: a glyph's triangulated face extruded into a slab with a flat front, written as
// a Wavefront OBJ file. Relies on outline.h and triangulate.h.
#pragma once

#include <filesystem>
#include <vector>

#include "outline.h"

struct LetterVertex {
  double x, y, z;     // position
  double nx, ny, nz;  // unit normal
};

struct LetterMesh {
  std::vector<LetterVertex> vertices;
  std::vector<int> indices;  // three per triangle, counter-clockwise seen from outside
};

// The glyph outlined by `loops` in the XZ plane (u along +x, v up toward -z), `depth` thick,
// its flat front facing +y at y = depth / 2 and its back at -depth / 2, both edged by 45-degree
// bevels `bevel` wide that catch the light. The sides are smooth where the outline turns by less
// than a crease angle and sharp where it turns more.
LetterMesh extrudeLetter(const std::vector<Loop>& loops, double depth, double bevel);

// Writes positions, normals and "f v//n" triangles with fixed-precision numbers, so the same
// mesh always gives the same bytes. Throws std::runtime_error when the file cannot be written.
void writeObj(const LetterMesh& mesh, const std::filesystem::path& path);
