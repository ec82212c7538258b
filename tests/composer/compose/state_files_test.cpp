// Which file each state of a set is read from: the first of .bmp, .png and
// .svg that exists, the @Nx names for a density, the .bmp name when none is
// there.
#include "composer/compose/state_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/bmp_builder.h"
#include "testing/scratch_dir.h"

namespace glyphstrip {
namespace {

namespace fs = std::filesystem;

TEST(StateFilesTest, DensityNamesGoBeforeTheExtension) {
  EXPECT_EQ(DensityFileName("EMOTION_1_UP.bmp", 1), "EMOTION_1_UP.bmp");
  EXPECT_EQ(DensityFileName("EMOTION_1_UP.png", 2), "EMOTION_1_UP@2x.png");
  EXPECT_EQ(DensityFileName("emotion_glyph.bmp", 3), "emotion_glyph@3x.bmp");
  EXPECT_EQ(DensityFileName("a.b.svg", 2), "a.b@2x.svg");
  EXPECT_EQ(DensityFileName("plain", 2), "plain@2x");
  // The given extension is replaced, not kept first by chance: the order listed here is the order
  // of preference that the next test checks on disk.
  EXPECT_EQ(StateFileCandidates("EMOTION_3_CLICK.bmp", 2),
            (std::vector<std::string>{"EMOTION_3_CLICK@2x.bmp", "EMOTION_3_CLICK@2x.png",
                                      "EMOTION_3_CLICK@2x.svg"}));
}

TEST(StateFilesTest, TheFirstExtensionThatExistsIsTaken) {
  struct Row {
    const char* name;
    // An entry ending in '/' makes a folder.
    std::vector<std::string> present;  // "name" a file, "name>target" a link
    int density;
    const char* found;
  };
  const std::vector<Row> rows = {
      {"none: the .bmp name", {}, 1, "S.bmp"},
      {"all three: .bmp", {"S.bmp", "S.png", "S.svg"}, 1, "S.bmp"},
      {"png and svg: .png", {"S.png", "S.svg"}, 1, "S.png"},
      {"svg alone", {"S.svg"}, 1, "S.svg"},
      {"another state's file does not count", {"T.png"}, 1, "S.bmp"},
      {"a folder named like a source counts, its open then fails", {"S.bmp/"}, 1, "S.bmp"},
      {"a link to a file counts", {"S.png>x"}, 1, "S.png"},
      {"a dangling link does not", {"S.bmp>missing", "S.svg"}, 1, "S.svg"},
      {"@2x art is not the 1x set's", {"S@2x.png", "S.svg"}, 1, "S.svg"},
      {"the 1x set is not the @2x set's", {"S.png"}, 2, "S@2x.bmp"},
      {"@2x png", {"S.bmp", "S@2x.png"}, 2, "S@2x.png"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testkit::TScratchDir dir;
    // The target for the row that links to "x". It is there in every row without changing a
    // result, since it is no candidate name.
    testkit::WriteFile((dir / "x").string(), {1});
    for (const std::string& entry : row.present) {
      const std::size_t arrow = entry.find('>');
      if (entry.back() == '/') {
        fs::create_directory(dir / entry);
      } else if (arrow != std::string::npos) {
        // The target is relative, so it resolves in the scratch folder: "S.png>x" points at the
        // file above. "missing" is never created, and a link may be made to it all the same.
        fs::create_symlink(entry.substr(arrow + 1), dir / entry.substr(0, arrow));
      } else {
        testkit::WriteFile((dir / entry).string(), {1});
      }
    }
    // The result is the bare file name, without the folder searched.
    EXPECT_EQ(FindStateFile(dir.Path(), "S.bmp", row.density), row.found);
  }
}

}  // namespace
}  // namespace glyphstrip
