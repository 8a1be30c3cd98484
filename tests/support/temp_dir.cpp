// Scratch folders, file helpers, shell commands and repeatable test data.
// Relies on POSIX popen and the standard library.
#include "tests/support/temp_dir.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>

namespace fs = std::filesystem;

namespace testsupport {

// The name joins the tag, the process id and a serial counted within this process, so two folders
// made in one run differ, and a folder left by an earlier process with the same id is cleared
// first.
TempDir::TempDir(const std::string& tag) {
  static int serial = 0;
  path_ = fs::temp_directory_path() /
          ("quon_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
  fs::remove_all(path_);
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload lets a failed removal pass silently instead of throwing out of a
  // destructor.
  fs::remove_all(path_, ec);
}

void writeFile(const fs::path& path, const kit::Buffer& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void writeFile(const fs::path& path, const std::string& text) {
  writeFile(path, kit::Buffer(text.begin(), text.end()));
}

kit::Buffer readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return kit::Buffer(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string runCommand(const std::string& command, int* status) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) {
    if (status) *status = -1;
    return output;
  }
  char chunk[4096];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, got);
  int code = ::pclose(pipe);
  // The status is the command's exit code, or -1 when popen fails or the shell ends by a signal;
  // only standard output is captured unless the command adds 2>&1.
  if (status) *status = WIFEXITED(code) ? WEXITSTATUS(code) : -1;
  return output;
}

std::string shellQuoted(const std::string& text) {
  // Inside single quotes only the quote itself is special: it closes, is escaped, and reopens.
  std::string quoted = "'";
  // For example, it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string systemPython() {
  return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

kit::Buffer randomBytes(std::size_t size, unsigned seed) {
  std::mt19937 engine(seed);
  kit::Buffer bytes(size);
  // Each byte keeps the low 8 bits of a 32-bit draw; mt19937 is fully specified, so a seed gives
  // the same bytes everywhere.
  for (auto& b : bytes) b = static_cast<std::uint8_t>(engine());
  return bytes;
}

kit::Buffer textBytes(std::size_t size, unsigned seed) {
  static const char* const words[] = {"ember ", "tide ",  "glow ", "quon ", "room ",
                                      "wave ",  "chick ", "urn ",  "bar ",  "snake\n"};
  std::mt19937 engine(seed);
  kit::Buffer bytes;
  bytes.reserve(size + 8);
  // Whole words are added until the size is reached; the longest word is 6 bytes, so the buffer
  // overshoots by at most 5, which the reserve covers before the resize cuts the last word.
  while (bytes.size() < size)
    for (const char* c = words[engine() % 10]; *c; ++c)
      bytes.push_back(static_cast<std::uint8_t>(*c));
  bytes.resize(size);
  return bytes;
}

}  // namespace testsupport
