// The format's name order, the key of every directory tree.
// Relies on nothing but the standard library.
#include "kit/storage/format.h"

namespace kit::storage::format {

namespace {

// Upper case for the letters a stream name can hold: ASCII and Latin-1 (names widened from
// bytes 0x80-0xFF land in U+FF80-U+FFFF, which has no case).
char16_t upper(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
  if (c == 0xFF) return 0x178;
  return c;
}

}  // namespace

int compareNames(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char16_t x = upper(a[i]), y = upper(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

}  // namespace kit::storage::format
