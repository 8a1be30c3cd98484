// The peer readers' checks of a compound file: olefile extracts every stream into a folder and
// walks the directory tree, gsf lists the streams and prints them in one call.
// Relies on the shell helpers of tests/support/temp_dir.
#include "tests/support/compound_peers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace fs = std::filesystem;
using kit::Buffer;

namespace testsupport {

namespace {

// Extracts every stream into a folder and checks that each storage's children form a binary
// search tree in the format's name order with valid red-black colouring.
const char* kOlefileCheck = R"(
import olefile, os, sys
ole = olefile.OleFileIO(sys.argv[1])
for path in ole.listdir():
    with open(os.path.join(sys.argv[2], path[-1]), 'wb') as out:
        out.write(ole.openstream(path).read())
entries = ole.direntries
NONE = 0xFFFFFFFF
def key(name): return (len(name), name.upper())
def black_height(sid, low, high):
    if sid == NONE: return 1
    e = entries[sid]
    k = key(e.name)
    assert (low is None or low < k) and (high is None or k < high), 'name order'
    left, right = black_height(e.sid_left, low, k), black_height(e.sid_right, k, high)
    assert left == right, 'black height'
    if e.color == 0:
        assert all(c == NONE or entries[c].color == 1 for c in (e.sid_left, e.sid_right)), 'red red'
    return left + e.color
root = entries[0]
assert root.sid_child == NONE or entries[root.sid_child].color == 1, 'red tree root'
black_height(root.sid_child, None, None)
print('tree ok')
)";

}  // namespace

void expectOlefileReads(const TempDir& dir, const fs::path& file,
                        const std::map<std::string, Buffer>& streams) {
  fs::path script = dir / "check.py", out = dir / "olefile_out";
  fs::remove_all(out);
  fs::create_directories(out);
  writeFile(script, std::string(kOlefileCheck));
  int status = -1;
  std::string said =
      runCommand(systemPython() + " " + shellQuoted(script.string()) + " " +
                     shellQuoted(file.string()) + " " + shellQuoted(out.string()) + " 2>&1",
                 &status);
  ASSERT_EQ(status, 0) << said;
  EXPECT_NE(said.find("tree ok"), std::string::npos) << said;
  std::set<std::string> found;
  for (const auto& entry : fs::directory_iterator(out)) found.insert(entry.path().filename());
  std::set<std::string> wanted;
  for (const auto& stream : streams) wanted.insert(stream.first);
  EXPECT_EQ(found, wanted);
  for (const auto& [name, bytes] : streams) {
    if (found.count(name)) {
      EXPECT_EQ(readFile(out / name), bytes) << name;
    }
  }
}

void expectGsfReads(const fs::path& file, const std::map<std::string, Buffer>& streams) {
  int status = -1;
  std::string listing = runCommand("gsf list " + shellQuoted(file.string()) + " 2>&1", &status);
  ASSERT_EQ(status, 0) << listing;
  // A line per entry: "f" or "d", the time, the size and the name; an empty root is an "f" too.
  std::size_t listed = 0;
  for (std::size_t at = 0; (at = listing.find("\nf ", at)) != std::string::npos; ++at) {
    std::size_t end = std::min(listing.find('\n', at + 1), listing.size());
    listed += listing.compare(end - 7, 7, " *root*") != 0;
  }
  EXPECT_EQ(listed, streams.size()) << listing;
  std::string names;
  Buffer all;
  for (const auto& [name, bytes] : streams) {
    EXPECT_NE(listing.find(std::to_string(bytes.size()) + " " + name + "\n"), std::string::npos)
        << name << " in\n"
        << listing;
    names += " " + shellQuoted(name);
    all.insert(all.end(), bytes.begin(), bytes.end());
  }
  if (streams.empty()) return;
  std::string content = runCommand("gsf cat " + shellQuoted(file.string()) + names, &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(Buffer(content.begin(), content.end()) == all) << "gsf cat differs";
}

}  // namespace testsupport
