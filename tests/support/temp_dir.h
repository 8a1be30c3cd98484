// Scratch folders and shell helpers for tests that work on real files and peer tools.
// Each TempDir is a fresh folder under the system's temporary folder, removed when it goes.
#pragma once

#include <filesystem>
#include <string>

#include "kit/buffer.h"

namespace testsupport {

class TempDir {
 public:
  explicit TempDir(const std::string& tag);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

void writeFile(const std::filesystem::path& path, const kit::Buffer& bytes);
void writeFile(const std::filesystem::path& path, const std::string& text);
kit::Buffer readFile(const std::filesystem::path& path);

// Runs `command` through the shell; gives its standard output and sets `status` to its exit code.
std::string runCommand(const std::string& command, int* status = nullptr);

// `text` as one shell word, whatever it holds (spaces, quotes, any UTF-8): for paths in commands.
std::string shellQuoted(const std::string& text);

// The Debian python3, which carries the python3-* packages whatever else is first on the PATH.
std::string systemPython();

// Incompressible bytes from a fixed-seed generator.
kit::Buffer randomBytes(std::size_t size, unsigned seed);
// Text-like bytes (words of a small vocabulary) from a fixed-seed generator.
kit::Buffer textBytes(std::size_t size, unsigned seed);

}  // namespace testsupport
