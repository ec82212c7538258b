// Choosing the folder the window works in: what a path stands for, and
// entering it or failing with the file-open message.
#include <gtest/gtest.h>

#include <filesystem>

#include "composer/base/errors.h"
#include "composer/base/string_table.h"
#include "testing/bmp_builder.h"
#include "tests/ui/window/ui_test_support.h"
#include "ui/vcl/current_folder.h"

namespace glyphstrip {
namespace {

namespace fs = std::filesystem;

// Relative names such as "sub" in these tests resolve against the scratch directory, which is the
// current one when a test begins.
class CurrentFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(directory_.Path() / "sub");
    // Two bytes are enough, because these tests need a file that exists, not an image that can be
    // decoded.
    testkit::WriteFile((directory_.Path() / "sub" / "EMOTION_1_UP.bmp").string(), {'B', 'M'});
  }
  testkit::TScratchDirectory directory_;
};

TEST_F(CurrentFolderTest, WhatAPathStandsFor) {
  const std::string sub = (directory_.Path() / "sub").string();
  struct Row {
    std::string path;
    std::optional<std::string> folder;
  };
  // A folder comes back as written and a file gives what stands before its last slash, without
  // tidying: "sub/../sub" keeps its dots. A missing name, or a path that leads through a file,
  // gives no folder.
  const std::vector<Row> rows = {
      {sub, sub},
      {sub + "/EMOTION_1_UP.bmp", sub},
      {"sub", "sub"},
      {"sub/EMOTION_1_UP.bmp", "sub"},
      {"sub/../sub/EMOTION_1_UP.bmp", "sub/../sub"},
      {"/", "/"},
      {sub + "/missing.bmp", std::nullopt},
      {sub + "/EMOTION_1_UP.bmp/below", std::nullopt},
  };
  testkit::WriteFile("here.bmp", {'B', 'M'});
  EXPECT_EQ(FolderOf("here.bmp"), ".") << "a file named without a folder";
  for (const Row& row : rows) EXPECT_EQ(FolderOf(row.path), row.folder) << row.path;
}

TEST_F(CurrentFolderTest, EnteringAFolderMakesItCurrent) {
  EnterFolder("sub");
  EXPECT_EQ(fs::current_path(), directory_.Path() / "sub");
  EXPECT_EQ(ExpandFileName("EMOTION_1_UP.bmp"),
            (directory_.Path() / "sub" / "EMOTION_1_UP.bmp").string());
}

TEST_F(CurrentFolderTest, AFolderThatCannotBeEnteredRaisesTheOpenErrorAndStaysPut) {
  struct Row {
    std::string folder;
    std::string full_path;
    const char* system_text;
  };
  // The message carries the full path with the dots resolved: "sub/../missing/x" is reported as
  // "missing/x" under the scratch directory.
  const std::vector<Row> rows = {
      {"missing", (directory_.Path() / "missing").string(), "No such file or directory"},
      {"sub/EMOTION_1_UP.bmp", (directory_.Path() / "sub" / "EMOTION_1_UP.bmp").string(),
       "Not a directory"},
      {"sub/../missing/x", (directory_.Path() / "missing" / "x").string(),
       "No such file or directory"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.folder);
    try {
      EnterFolder(row.folder);
      // ADD_FAILURE records the failure without returning, so the remaining rows still run.
      ADD_FAILURE() << "entered";
    } catch (const EFOpenError& e) {
      EXPECT_EQ(e.Message(),
                "ファイル " + row.full_path + " は開けません。 " + row.system_text + " ");
    }
    // The rows are relative, so one that moved the current folder would also spoil the rows after
    // it.
    EXPECT_EQ(fs::current_path(), directory_.Path());
  }
}

}  // namespace
}  // namespace glyphstrip
