// Stream names between the UTF-8 that callers use and the UTF-16 that the format stores, and the
// rules of the format for them. Relies on nothing but the standard library.
#include "kit/storage/format.h"
#include "kit/storage/storage.h"

namespace kit::storage {

namespace {

// The code point of the UTF-8 sequence at `at`, moving past it; -1 for a malformed one
// (a stray continuation byte, a sequence cut short, an overlong form, a surrogate, past U+10FFFF).
long nextCodePoint(const std::string& text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(at++);
  if (lead < 0x80) return static_cast<long>(lead);
  int more = 0;
  long point = 0, least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1, point = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2, point = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3, point = lead & 0x07, least = 0x10000;
  } else {
    return -1;
  }
  for (int i = 0; i < more; ++i) {
    if (at >= text.size() || (byte(at) & 0xC0) != 0x80) return -1;
    point = (point << 6) | (byte(at++) & 0x3F);
  }
  if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return -1;
  return point;
}

}  // namespace

bool utf16FromUtf8(const std::string& utf8, std::u16string* utf16) {
  utf16->clear();
  for (std::size_t at = 0; at < utf8.size();) {
    const long point = nextCodePoint(utf8, at);
    if (point < 0) return false;
    if (point < 0x10000) {
      utf16->push_back(static_cast<char16_t>(point));
    } else {
      utf16->push_back(static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10)));
      utf16->push_back(static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF)));
    }
  }
  return true;
}

std::string utf8FromUtf16(const std::u16string& utf16) {
  std::string text;
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    unsigned long point = utf16[i];
    const bool high = point >= 0xD800 && point <= 0xDBFF;
    if (high && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      point = 0x10000 + ((point - 0xD800) << 10) + (utf16[++i] - 0xDC00);
    } else if (point >= 0xD800 && point <= 0xDFFF) {
      point = 0xFFFD;  // an unpaired surrogate has no UTF-8
    }
    if (point < 0x80) {
      text.push_back(static_cast<char>(point));
    } else if (point < 0x800) {
      text.push_back(static_cast<char>(0xC0 | (point >> 6)));
      text.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else if (point < 0x10000) {
      text.push_back(static_cast<char>(0xE0 | (point >> 12)));
      text.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
      text.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else {
      text.push_back(static_cast<char>(0xF0 | (point >> 18)));
      text.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
      text.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
      text.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    }
  }
  return text;
}

std::string streamNameProblem(const std::u16string& name) {
  if (name.empty()) return "a stream name cannot be empty";
  if (name.size() > format::kMaxNameUnits)
    return "its name takes " + std::to_string(name.size()) +
           " UTF-16 code units, and a stream name holds at most 31";
  for (char16_t c : name) {
    if (c == 0) return "a stream name cannot hold a NUL character";
    if (c == u'/' || c == u'\\' || c == u':' || c == u'!')
      return std::string("a stream name cannot hold '") + static_cast<char>(c) + "'";
  }
  return "";
}

}  // namespace kit::storage
