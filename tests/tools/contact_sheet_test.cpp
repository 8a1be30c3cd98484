// scripts/contact-sheet refusing what it cannot render: each bad argument is named with status 2
// at once, before any frame is rendered.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"

TEST(ContactSheetTest, BadArgumentsAreRefusedAtOnce) {
  const std::pair<const char*, const char*> cases[] = {
      {"--every 0", "bad --every '0'"},       {"--every -4", "bad --every '-4'"},
      {"--every four", "bad --every 'four'"}, {"--every 0.001", "bad --every '0.001'"},
      {"--every", "--every needs a value"},   {"--size 3", "bad --size '3'"},
      {"--columns 0", "bad --columns '0'"},   {"--frobnicate", "unknown argument"},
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
