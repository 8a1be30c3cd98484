// scripts/test runs both of its phases whatever the first gives: the CTest cases, then each test
// binary whole, saying as each binary ends how it went, and fails at the end if either phase
// failed. Runs a copy of the script in a tree of its own, with stand-ins for the set-up, the
// build, ctest and the test binaries.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

void executable(const fs::path& path, const std::string& text) {
  testsupport::writeFile(path, "#!/usr/bin/env bash\n" + text);
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

}  // namespace

TEST(TestScriptTest, BothPhasesRunAndEitherOnesFailureFailsTheRun) {
  struct Case {
    int ctestStatus, binaryStatus;
    int status;
    const char* said;   // on the run's output
    const char* ended;  // test_b's line as it ended
  } cases[] = {
      {0, 0, 0, "every test binary passed run whole (2 binaries)", "test_b: 3 tests passed in "},
      // CTest's status for a failed case.
      {8, 0, 1, "under CTest, some tests failed", "test_b: 3 tests passed in "},
      {0, 3, 1, "these test binaries failed (logs above): test_b (exit status 3)",
       "test_b: failed with exit status 3 in "},
      {8, 3, 1, "under CTest, some tests failed", "test_b: failed with exit status 3 in "},
  };
  // GoogleTest's line for each test that passed.
  const std::string passedTest = "echo '[       OK ] Suite.Test (1 ms)'\n";
  for (const Case& c : cases) {
    const std::string what =
        "ctest " + std::to_string(c.ctestStatus) + ", test_b " + std::to_string(c.binaryStatus);
    testsupport::TempDir tree("test-script");
    fs::create_directories(tree / "scripts");
    fs::create_directories(tree.path() / "build" / "tests");
    fs::create_directories(tree / "fake");
    fs::copy_file(QUON_SOURCE_DIR "/scripts/test", tree.path() / "scripts" / "test");
    executable(tree.path() / "scripts" / "setup", "");
    executable(tree.path() / "scripts" / "build", "");
    executable(tree.path() / "scripts" / "jobs", "echo 2\n");
    executable(tree / "fake" / "ctest", "exit " + std::to_string(c.ctestStatus) + "\n");
    executable(tree.path() / "build" / "tests" / "test_a", "touch ran-a\n" + passedTest);
    executable(tree.path() / "build" / "tests" / "test_b",
               "touch ran-b\n" + passedTest + passedTest + passedTest + "exit " +
                   std::to_string(c.binaryStatus) + "\n");
    int status = -1;
    const std::string text = testsupport::runCommand(
        "env PATH=" + testsupport::shellQuoted((tree / "fake").string()) + ":\"$PATH\" " +
            testsupport::shellQuoted((tree / "scripts" / "test").string()) + " 2>&1",
        &status);
    EXPECT_EQ(status, c.status) << what << ": " << text;
    EXPECT_NE(text.find(c.said), std::string::npos) << what << ": " << text;
    EXPECT_NE(text.find("test_a: 1 test passed in "), std::string::npos) << what << ": " << text;
    EXPECT_NE(text.find(c.ended), std::string::npos) << what << ": " << text;
    // The binaries ran whole (in build/) even after a failed CTest case.
    EXPECT_TRUE(fs::exists(tree.path() / "build" / "ran-a")) << what;
    EXPECT_TRUE(fs::exists(tree.path() / "build" / "ran-b")) << what;
  }
}
