// Test MP3s made at test time: a synthesized sine per channel, written with sox and encoded
// with lame, so no media is committed. Also a scratch folder to put them in.
#pragma once

#include <filesystem>
#include <string>

#include "kit/buffer.h"

namespace testsupport {

struct Tone {
  double leftHz = 1000.0;
  double rightHz = 1000.0;
  double amplitude = 0.5;  // of full scale
  double seconds = 1.0;
  int rate = 44100;
};

// A fresh empty folder under the system's temp folder, unique to this process and call.
std::filesystem::path audioScratchDir();
// Writes `tone` as a stereo 16-bit MP3 at `path`; false (with a test failure) when the tools fail.
bool makeToneMp3(const std::filesystem::path& path, const Tone& tone);
kit::Buffer readFileBytes(const std::filesystem::path& path);

}  // namespace testsupport
