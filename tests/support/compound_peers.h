// Reading a compound file with the two peer readers, python3-olefile and libgsf's `gsf`, and
// checking that each finds exactly the given streams and bytes (olefile also checks the
// directory's red-black tree). Relies on /usr/bin/python3 with olefile and on gsf from libgsf-bin.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "kit/buffer.h"
#include "tests/support/temp_dir.h"

namespace testsupport {

// `dir` holds the script and the streams olefile extracts.
void expectOlefileReads(const TempDir& dir, const std::filesystem::path& file,
                        const std::map<std::string, kit::Buffer>& streams);
void expectGsfReads(const std::filesystem::path& file,
                    const std::map<std::string, kit::Buffer>& streams);

}  // namespace testsupport
