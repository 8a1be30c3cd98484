// Composing one stage's text around its "#version" line, and naming the file in the compiler's
// messages. Relies on nothing but the standard library.
#include "kit/glsl_source.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace kit::gl {

namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Just past the line end of the code's "#version" line, or 0 when the code does not open with
// one (only white space and comments may come first); `version` gets the rest of that line.
std::size_t versionLineEnd(const std::string& code, std::string& version) {
  std::size_t i = 0;
  for (;;) {
    while (i < code.size() && isSpace(code[i])) ++i;
    if (code.compare(i, 2, "//") == 0) {
      i = code.find('\n', i);
      if (i == std::string::npos) return 0;
    } else if (code.compare(i, 2, "/*") == 0) {
      i = code.find("*/", i + 2);
      if (i == std::string::npos) return 0;
      i += 2;
    } else {
      break;
    }
  }
  if (i >= code.size() || code[i] != '#') return 0;
  ++i;
  while (i < code.size() && (code[i] == ' ' || code[i] == '\t')) ++i;
  if (code.compare(i, 7, "version") != 0) return 0;
  const std::size_t end = code.find('\n', i);
  version = code.substr(i + 7, end == std::string::npos ? std::string::npos : end - i - 7);
  return end == std::string::npos ? code.size() : end + 1;
}

// GLSL 3.30 and the ES versions number the line after "#line N" as N; the versions before
// 3.30 (and code without "#version", which is 1.10) as N + 1.
bool lineDirectiveNamesNextLine(const std::string& version) {
  char* end = nullptr;
  const long number = std::strtol(version.c_str(), &end, 10);
  while (*end == ' ' || *end == '\t') ++end;
  const bool es = end[0] == 'e' && end[1] == 's' && (end[2] == '\0' || isSpace(end[2]));
  return number >= 330 || es;
}

}  // namespace

std::string stageText(const std::string& code, const std::string& lines) {
  std::string version;
  const std::size_t end = versionLineEnd(code, version);
  std::string text = code.substr(0, end);
  if (!text.empty() && text.back() != '\n') text += '\n';
  int linesBefore = 0;
  for (char c : text) linesBefore += c == '\n';
  text += lines;
  if (!lines.empty() && lines.back() != '\n') text += '\n';
  const bool namesNext = end > 0 && lineDirectiveNamesNextLine(version);
  text += "#line " + std::to_string(linesBefore + (namesNext ? 1 : 0)) + "\n";
  text.append(code, end, std::string::npos);
  return text;
}

std::string namedLog(const std::string& label, const std::string& name, const std::string& log) {
  std::string text;
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(start, end - start);
    start = end + 1;
    // Mesa ends some link messages with "\n.", putting the full stop at the start of the next
    // line, and may give a message twice.
    if (!line.empty() && line[0] == '.') line.erase(0, 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || std::find(lines.begin(), lines.end(), line) != lines.end()) continue;
    lines.push_back(line);
    // Drivers number the sources of a stage from 0 ("0:3(1): " for Mesa, "0(3) : " for others);
    // each stage here is one file.
    if (!name.empty() && line.size() > 1 && line[0] == '0' && (line[1] == ':' || line[1] == '('))
      line = name + line.substr(1);
    if (!text.empty()) text += '\n';
    text += label + line;
  }
  if (text.empty()) text = label + (name.empty() ? "" : name + ": ") + "the driver gives no reason";
  return text;
}

std::string unreadableByte(const std::string& name, const std::string& code) {
  enum class In { Code, LineComment, BlockComment } in = In::Code;
  int line = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(code[i]);
    if (c == '\n') {
      ++line;
      lineStart = i + 1;
      if (in == In::LineComment) in = In::Code;
      continue;
    }
    if (in == In::Code && code.compare(i, 2, "//") == 0) {
      in = In::LineComment;
      ++i;
      continue;
    }
    if (in == In::Code && code.compare(i, 2, "/*") == 0) {
      in = In::BlockComment;
      ++i;
      continue;
    }
    if (in == In::BlockComment && code.compare(i, 2, "*/") == 0) {
      in = In::Code;
      ++i;
      continue;
    }
    // Comments may hold any byte but 0; code only printable ASCII and white space.
    const char* what = nullptr;
    if (c == 0 || (in == In::Code && ((c < 0x20 && !isSpace(char(c))) || c == 0x7F)))
      what = "is a control character, which GLSL code must not hold";
    else if (in == In::Code && c >= 0x80)
      what = "is not ASCII, which GLSL code must be";
    if (!what) continue;
    char place[64];
    std::snprintf(place, sizeof place, ":%d(%d): error: byte 0x%02X ", line, int(i - lineStart) + 1,
                  unsigned(c));
    return (name.empty() ? "0" : name) + place + what;
  }
  return "";
}

}  // namespace kit::gl
