// The section table of the soundtrack (sections.txt): start bar, length in bars, name.
// readSections checks that the sections follow one another without gaps; the song is built on it.
#pragma once

#include <string>
#include <vector>

namespace soundtrack {

struct Section {
  int startBar;
  int bars;
  std::string name;
};

// Reads the table; '#' starts a comment line. Throws std::runtime_error naming the bad line.
std::vector<Section> readSections(const std::string& path);

}  // namespace soundtrack
