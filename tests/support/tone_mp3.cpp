// Test MP3s through the sox and lame command lines (scripts/setup installs both).
// Relies on gtest to report a tool that fails.
#include "tests/support/tone_mp3.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace testsupport {

// Each name pairs the process id with a per-process counter, so parallel test processes and
// repeated calls get distinct folders; a leftover folder of the same name is removed before it is
// made again.
std::filesystem::path audioScratchDir() {
  static int counter = 0;
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("quon-audio-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

bool makeToneMp3(const std::filesystem::path& path, const Tone& tone) {
  std::filesystem::path wav = path;
  // The intermediate WAV sits beside the MP3 with the same stem, so "a.mp3" uses "a.wav".
  wav.replace_extension(".wav");
  std::ostringstream command;
  // sox writes one sine on each of two channels, and lame encodes the WAV at 320 kbps only when
  // sox succeeded, because of the &&.
  command << "sox -n -r " << tone.rate << " -c 2 -b 16 '" << wav.string() << "' synth "
          << tone.seconds << " sine " << tone.leftHz << " sine " << tone.rightHz << " vol "
          << tone.amplitude << " && lame --quiet -b 320 '" << wav.string() << "' '" << path.string()
          << "'";
  int status = std::system(command.str().c_str());
  // The WAV is removed whether or not either tool succeeded.
  std::filesystem::remove(wav);
  EXPECT_EQ(status, 0) << command.str();
  return status == 0;
}

kit::Buffer readFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The buffer is read to the end of the stream; a file that cannot be opened gives an empty
  // buffer.
  return kit::Buffer(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testsupport
