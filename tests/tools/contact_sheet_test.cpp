// scripts/contact-sheet refusing what it cannot render: each bad argument is named with status 2
// at once, before any frame is rendered; a relative --out lands in the caller's folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

TEST(ContactSheetTest, BadArgumentsAreRefusedAtOnce) {
  const std::pair<const char*, const char*> cases[] = {
      {"--every 0", "bad --every '0'"},
      {"--every -4", "bad --every '-4'"},
      {"--every four", "bad --every 'four'"},
      {"--every 0.001", "bad --every '0.001'"},
      {"--every", "--every needs a value"},
      {"--size 3", "bad --size '3'"},
      {"--columns 0", "bad --columns '0'"},
      {"--frobnicate", "unknown argument"},
      // A folder that is not there, and a file in the place of one.
      {"--out /nonexistent/sheet.png",
       "bad --out '/nonexistent/sheet.png' (want a file in a folder"},
      {"--out /dev/null/sheet.png", "bad --out '/dev/null/sheet.png'"},
  };
  for (const auto& [arguments, named] : cases) {
    int status = -1;
    // A refusal must come before rendering: the time limit stops a run that went on.
    const std::string text = testsupport::runCommand("timeout 20 '" QUON_SOURCE_DIR
                                                     "/scripts/contact-sheet' --out /dev/null " +
                                                         std::string(arguments) + " 2>&1",
                                                     &status);
    EXPECT_EQ(status, 2) << arguments << ": " << text;
    EXPECT_NE(text.find(named), std::string::npos) << arguments << ": " << text;
    EXPECT_NE(text.find("usage: scripts/contact-sheet"), std::string::npos) << arguments;
  }
}

// The sheet is written where the caller stands, not in the repository root where the work runs.
TEST(ContactSheetTest, RelativeOutIsTheCallersFolder) {
  testsupport::TempDir folder{"contact-sheet"};
  const std::string name = "contact-sheet-relative-test.png";
  int status = -1;
  const std::string text = testsupport::runCommand(
      "cd " + testsupport::shellQuoted(folder.path().string()) +
          " && '" QUON_SOURCE_DIR "/scripts/contact-sheet' --every 200 --size 16x9 --out " + name +
          " 2>&1",
      &status);
  EXPECT_EQ(status, 0) << text;
  EXPECT_TRUE(std::filesystem::exists(folder / name)) << text;
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(QUON_SOURCE_DIR) / name));
  EXPECT_EQ(text.rfind((folder / name).string() + ": 2 frames every 200 s", 0), 0u) << text;
}
