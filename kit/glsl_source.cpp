// Composing one stage's text around its "#version" line, and naming the file in the compiler's
// messages. Relies on nothing but the standard library.
#include "kit/glsl_source.h"

#include <cstdio>
#include <cstdlib>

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
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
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

std::string nonAsciiByte(const std::string& name, const std::string& code) {
  int line = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < code.size(); ++i) {
    if (code.compare(i, 2, "//") == 0) {
      i = code.find('\n', i);
      if (i == std::string::npos) break;
    } else if (code.compare(i, 2, "/*") == 0) {
      const std::size_t close = code.find("*/", i + 2);
      const std::size_t stop = close == std::string::npos ? code.size() : close + 1;
      for (; i < stop; ++i)
        if (code[i] == '\n') ++line, lineStart = i + 1;
      if (close == std::string::npos) break;
      continue;
    }
    if (code[i] == '\n') {
      ++line;
      lineStart = i + 1;
    } else if (static_cast<unsigned char>(code[i]) >= 0x80) {
      char text[96];
      std::snprintf(text, sizeof text,
                    ":%d(%d): error: byte 0x%02X is not ASCII, which GLSL code must be", line,
                    int(i - lineStart) + 1, unsigned(static_cast<unsigned char>(code[i])));
      return (name.empty() ? "0" : name) + text;
    }
  }
  return "";
}

}  // namespace kit::gl
