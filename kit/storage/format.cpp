// The format's name order, the key of every directory tree: lengths, then code units upper-cased.
// Relies on the upper-case mapping of upper_case.cpp.
#include "kit/storage/format.h"

namespace kit::storage::format {

int compareNames(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char16_t x = upperCase(a[i]), y = upperCase(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

}  // namespace kit::storage::format
