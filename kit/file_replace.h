// Writing a whole file so that readers see either its old content or its new one, never a part:
// for files the program writes beside the assets while another run may be reading them.
//
// The bytes go to a fresh file in the same folder, which then takes the old one's name.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "kit/buffer.h"

namespace kit {

// Gives false (the old file, if any, left as it was) when the bytes could not all be written,
// with the system's reason in `why` when given, and in errno.
bool replaceFile(const std::filesystem::path& path, const Buffer& bytes,
                 std::string* why = nullptr);
// The same for text printed through stdio: `print` writes to a stream in memory and gives false
// on a failure of its own; then its bytes replace the file.
bool replaceFilePrinted(const std::filesystem::path& path,
                        const std::function<bool(std::FILE*)>& print);

}  // namespace kit
