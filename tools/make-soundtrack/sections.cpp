// Parses the section table. A section must start where the one before it ends and last
// 8 or 16 bars, so the arrangement and the show's timeline can never drift apart.
#include "tools/make-soundtrack/sections.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace soundtrack {

std::vector<Section> readSections(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open section table " + path);
  std::vector<Section> sections;
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    std::istringstream fields(line);
    Section s{};
    std::string extra;
    const std::string where = path + ":" + std::to_string(lineNumber);
    if (!(fields >> s.startBar >> s.bars >> s.name) || (fields >> extra))
      throw std::runtime_error(where + ": expected 'start-bar length-in-bars name'");
    const int expected = sections.empty() ? 0 : sections.back().startBar + sections.back().bars;
    if (s.startBar != expected)
      throw std::runtime_error(where + ": section starts at bar " + std::to_string(s.startBar) +
                               ", expected " + std::to_string(expected));
    if (s.bars != 8 && s.bars != 16)
      throw std::runtime_error(where + ": a section lasts 8 or 16 bars");
    sections.push_back(s);
  }
  if (sections.empty()) throw std::runtime_error(path + ": no sections");
  return sections;
}

}  // namespace soundtrack
