// scripts/contact-sheet refusing what it cannot render, at once with status 2; its pages split by
// height and area; a sheet that takes its name only once it is whole; a relative --out in the
// caller's folder; its count of the frames rendered. Each test runs a copy of the script in a tree
// of its own, with the real frame runner (and a package of its own) or stand-ins for it and for
// ImageMagick's montage.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A stand-in frame runner: notes that it ran and writes an empty file for each time, the next
// one FRAME_SECONDS later (none by default).
const char* const kFakeRunner = R"(#!/usr/bin/env bash
set -euo pipefail
while [ $# -gt 0 ]; do
  case "$1" in
    --times) times=$2 ;;
    --out) out=$2 ;;
  esac
  shift
done
touch "$(dirname "$0")/../rendered"
IFS=, read -ra all <<<"$times"
for t in "${all[@]}"; do
  : >"$out/frame-$t.png"
  sleep "${FRAME_SECONDS:-0}"
done
)";

// A stand-in montage: notes its tile and how many frames each page holds, writes "sheet" to its
// output (after a format prefix) and exits with MONTAGE_STATUS (0 by default).
const char* const kFakeMontage = R"(#!/usr/bin/env bash
set -euo pipefail
frames=0
for a in "$@"; do
  [ "$a" != -label ] || frames=$((frames + 1))
  [ "${previous:-}" != -tile ] || tile=$a
  previous=$a
done
echo "$tile $frames" >>"$(dirname "$0")/pages"
echo sheet >"${a#*:}"
exit "${MONTAGE_STATUS:-0}"
)";

// The script in a tree of its own: scripts/contact-sheet, build/quon-frames (the real one, whose
// package is then made in the tree's empty assets/, or a stand-in) and, with a stand-in montage,
// fake/montage first on the PATH.
class SheetTree {
 public:
  SheetTree(bool realRunner, bool fakeMontage) {
    fs::create_directories(dir_ / "scripts");
    fs::create_directories(dir_ / "build");
    fs::create_directories(dir_ / "assets");
    fs::create_directories(dir_ / "caller");
    fs::copy_file(QUON_SOURCE_DIR "/scripts/contact-sheet", dir_ / "scripts" / "contact-sheet");
    if (realRunner) {
      fs::create_symlink(QUON_BINARY_DIR "/quon-frames", dir_ / "build" / "quon-frames");
    } else {
      executable(dir_ / "build" / "quon-frames", kFakeRunner);
    }
    if (fakeMontage) {
      fs::create_directories(dir_ / "fake");
      executable(dir_ / "fake" / "montage", kFakeMontage);
    }
  }

  // Runs the script with `arguments` from the caller's folder; gives its output and status.
  std::string run(const std::string& arguments, int* status,
                  const std::string& environment = "") const {
    return testsupport::runCommand(
        "cd " + testsupport::shellQuoted(caller().string()) + " && env PATH=" +
            testsupport::shellQuoted((dir_ / "fake").string()) + ":\"$PATH\" " + environment + " " +
            testsupport::shellQuoted((dir_ / "scripts" / "contact-sheet").string()) + " " +
            arguments + " 2>&1",
        status);
  }

  fs::path caller() const { return dir_ / "caller"; }
  bool rendered() const { return fs::exists(dir_ / "rendered"); }
  // One line per page the stand-in montage made: its tile and its count of frames.
  std::vector<std::string> pages() const {
    const kit::Buffer bytes = testsupport::readFile(dir_ / "fake" / "pages");
    std::vector<std::string> lines;
    std::string line;
    for (char c : bytes) {
      if (c != '\n') {
        line += c;
      } else {
        lines.push_back(line);
        line.clear();
      }
    }
    return lines;
  }
  // Everything in the caller's folder, by name.
  std::vector<std::string> callerFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(caller()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  static void executable(const fs::path& path, const char* text) {
    testsupport::writeFile(path, std::string(text));
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  }

  testsupport::TempDir dir_{"contact-sheet"};
};

}  // namespace

// Every refusal comes before any frame is rendered and leaves nothing in the caller's folder.
TEST(ContactSheetTest, BadArgumentsAreRefusedAtOnce) {
  SheetTree tree(false, true);
  fs::create_directories(tree.caller() / "sheets");
  const std::pair<const char*, const char*> cases[] = {
      {"--every 0", "bad --every '0'"},
      {"--every -4", "bad --every '-4'"},
      {"--every four", "bad --every 'four'"},
      {"--every 0.001", "bad --every '0.001'"},
      {"--every", "--every needs a value"},
      {"--size 3", "bad --size '3'"},
      {"--columns 0", "bad --columns '0'"},
      {"--frobnicate", "unknown argument"},
      {"--every 4 --every 8", "repeated option '--every' (want each option once)"},
      {"--out a.png --out b.png", "repeated option '--out'"},
      // Rows wider than an image may be, and a frame too large for any page.
      {"--columns 100", "bad --size '320x180' with --columns '100' (want a row of frames"},
      {"--size 1920x1080 --columns 9", "this one is 17352x1120"},
      {"--size 9000x9000 --columns 1", "bad --size '9000x9000' with --columns '1'"},
      {"--size 99999999999999999999x9", "bad --size '99999999999999999999x9' with"},
      {"--columns 99999999999999999999", "with --columns '99999999999999999999'"},
      // A folder that is not there, a file in the place of one, a folder or a device in the
      // place of the file, and a folder that even root cannot write.
      {"--out /nonexistent/sheet.png",
       "bad --out '/nonexistent/sheet.png' (want a file in a folder"},
      {"--out /dev/null/sheet.png", "bad --out '/dev/null/sheet.png'"},
      {"--out sheets", "sheets' (want a file, not a folder or a device)"},
      {"--out /dev/null", "bad --out '/dev/null' (want a file, not a folder"},
      {"--out /proc/sheet.png", "bad --out '/proc/sheet.png' (want a file in a folder"},
  };
  for (const auto& [arguments, named] : cases) {
    int status = -1;
    const std::string text = tree.run(arguments, &status);
    EXPECT_EQ(status, 2) << arguments << ": " << text;
    EXPECT_EQ(text.rfind(std::string("contact-sheet: "), 0), 0u) << arguments << ": " << text;
    EXPECT_NE(text.find(named), std::string::npos) << arguments << ": " << text;
    EXPECT_NE(text.find("\nusage: scripts/contact-sheet"), std::string::npos) << arguments;
    EXPECT_FALSE(tree.rendered()) << arguments;
    EXPECT_EQ(tree.callerFiles(), std::vector<std::string>{"sheets"}) << arguments;
  }
}

// A page holds at most 12000 pixels of rows and 40 megapixels of frames: 65 frames at 1920x1080
// go onto five pages of two rows, 1293 small ones onto two pages of up to 150 rows.
TEST(ContactSheetTest, PagesAreSplitByHeightAndByArea) {
  struct Case {
    const char* arguments;
    std::vector<std::string> pages;  // tile and frames of each
    const char* said;
  } cases[] = {
      {"--size 1920x1080 --out big.png",
       {"8x 16", "8x 16", "8x 16", "8x 16", "8x 1"},
       "big-1.png to "},
      {"--size 16x40 --every 0.2 --out small.png", {"8x 1200", "8x 93"}, "small-1.png to "},
      // Fewer frames than columns make one row of them.
      {"--every 100 --out few.png", {"3x 3"}, "few.png: 3 frames every 100 s"},
  };
  for (const Case& c : cases) {
    SheetTree tree(false, true);
    int status = -1;
    const std::string text = tree.run(c.arguments, &status);
    EXPECT_EQ(status, 0) << c.arguments << ": " << text;
    EXPECT_EQ(tree.pages(), c.pages) << c.arguments;
    EXPECT_NE(text.find(c.said), std::string::npos) << c.arguments << ": " << text;
  }
}

// The sheet takes its name only once montage has made it whole: a failed montage leaves the old
// one as it was, and neither run leaves a temporary file beside it.
TEST(ContactSheetTest, ASheetReplacesTheOldOneOnlyWhenWhole) {
  SheetTree tree(false, true);
  const fs::path sheet = tree.caller() / "sheet.png";
  testsupport::writeFile(sheet, "old sheet\n");
  int status = -1;
  std::string text = tree.run("--every 100 --out sheet.png", &status, "MONTAGE_STATUS=1");
  EXPECT_EQ(status, 1) << text;
  EXPECT_NE(text.find("contact-sheet: montage failed; " + sheet.string() + " is as it was"),
            std::string::npos)
      << text;
  const kit::Buffer old = testsupport::readFile(sheet);
  EXPECT_EQ(std::string(old.begin(), old.end()), "old sheet\n");
  EXPECT_EQ(tree.callerFiles(), std::vector<std::string>{"sheet.png"});

  text = tree.run("--every 100 --out sheet.png", &status);
  EXPECT_EQ(status, 0) << text;
  const kit::Buffer made = testsupport::readFile(sheet);
  EXPECT_EQ(std::string(made.begin(), made.end()), "sheet\n");
  EXPECT_EQ(tree.callerFiles(), std::vector<std::string>{"sheet.png"});
  // With the mode any new file of the caller's gets, not the temporary file's owner-only one.
  const mode_t mask = umask(0);
  umask(mask);
  struct stat info {};
  ASSERT_EQ(stat(sheet.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

// The real frame runner and montage: the sheet is written where the caller stands, not in the
// tree's root where the work runs.
TEST(ContactSheetTest, RelativeOutIsTheCallersFolder) {
  SheetTree tree(true, false);
  const std::string name = "contact-sheet-relative-test.png";
  int status = -1;
  const std::string text = tree.run("--every 200 --size 16x9 --out " + name, &status);
  EXPECT_EQ(status, 0) << text;
  EXPECT_TRUE(fs::exists(tree.caller() / name)) << text;
  EXPECT_EQ(tree.callerFiles(), std::vector<std::string>{name});
  EXPECT_NE(text.find("\n" + (tree.caller() / name).string() + ": 2 frames every 200 s\n"),
            std::string::npos)
      << text;
}

// A run says what it renders, counts the frames while the frame runner makes them (here one a
// second, so the count is seen between them) and says when they are all done.
TEST(ContactSheetTest, FramesAreCountedAsTheyAreRendered) {
  SheetTree tree(false, true);
  int status = -1;
  const std::string text = tree.run("--every 100 --out sheet.png", &status, "FRAME_SECONDS=1");
  EXPECT_EQ(status, 0) << text;
  const std::size_t start = text.find(
      "contact-sheet: rendering 3 frames at 320x180, one every 100 s from 0 s (the first is "
      "black: the show fades in)\n");
  const std::size_t between = std::min(text.find("contact-sheet: 1 of 3 frames rendered\n"),
                                       text.find("contact-sheet: 2 of 3 frames rendered\n"));
  const std::size_t done = text.find("contact-sheet: 3 of 3 frames rendered; laying them out\n");
  EXPECT_EQ(start, 0u) << text;
  EXPECT_NE(between, std::string::npos) << text;
  EXPECT_NE(done, std::string::npos) << text;
  EXPECT_LT(between, done) << text;
  EXPECT_NE(text.find("sheet.png: 3 frames every 100 s"), std::string::npos) << text;
}
