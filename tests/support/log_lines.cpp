// Line-start search in a program's output.
// Relies on the standard library alone.
#include "tests/support/log_lines.h"

namespace testsupport {

bool hasLineStarting(const std::string& text, const std::string& start) {
  for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
    if (text.compare(at, start.size(), start) == 0) return true;
    if (text.find('\n', at) == std::string::npos) break;
  }
  return false;
}

}  // namespace testsupport
