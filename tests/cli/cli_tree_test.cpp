// glyphstrip-cli tree over generated folder trees, run as a process.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "composer/compose/compose_glyph_strip.h"
#include "testing/bmp_builder.h"
#include "testing/png_builder.h"
#include "tests/cli/cli_runner.h"

namespace glyphstrip::testkit {
namespace {

namespace fs = std::filesystem;

// Four 24-bit sources of width × height, each a colour of its own.
void WriteSet(const fs::path& folder, int width, int height, std::uint32_t colour) {
  // Makes missing parents too, so a nested set can be written in one call.
  fs::create_directories(folder);
  for (const char* name : kSourceFileNames) {
    // The colour is captured by value and varied by position: 0x102030 gives 0x102021 at (1,1),
    // since 1 × 16 + 1 is 0x11.
    WriteFile((folder / name).string(), Bmp24(width, height, [=](int x, int y) {
                return colour ^ static_cast<std::uint32_t>(x * 16 + y);
              }));
    // Moves on for the next state, from 0x102030 to 0x305070, so that exchanged cells would show
    // in the bytes.
    colour += 0x203040;
  }
}

// Every file under `root`, relative to it, links not followed.
std::vector<std::string> FilesUnder(const fs::path& root) {
  std::vector<std::string> files;
  // By default this iterator does not enter linked folders, which is what lets the walk end in
  // spite of the link that loops.
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // is_regular_file alone would look through a link to its target, so links are ruled out first.
    if (!entry.is_symlink() && entry.is_regular_file()) {
      files.push_back(fs::relative(entry.path(), root).string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// A tree with sets at three depths, one with a source of another size, a
// set that fails on a bad source and one that lacks three names, a folder
// without the names (one of them a folder named like a source), a link to
// a set and a link that loops back.
class TreeCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path root = dir_ / "root";
    // The root is a set itself, and its subfolders are still searched.
    WriteSet(root, 2, 2, 0x102030);
    WriteSet(root / "set-a", 3, 2, 0x405060);
    // Replaces the 3x2 picture with one of 4x2. The set still composes, since the source is scaled
    // to the cell, but a warning is given.
    WriteFile((root / "set-a/EMOTION_2_DISABLE.bmp").string(),
              Bmp24(4, 2, [](int, int) { return 0x00FF00u; }));
    // "nested" holds no set of its own, so the search has to pass through a folder without one.
    WriteSet(root / "set-a/nested/deep", 1, 1, 0x708090);
    WriteSet(root / "broken", 2, 2, 0xA0B0C0);
    WriteFile((root / "broken/EMOTION_3_CLICK.bmp").string(), Bytes(60, 'X'));
    // Three bytes that no compose would write, so a check can tell whether the failing set left
    // its old strip as it was.
    WriteFile((root / "broken/emotion_glyph.bmp").string(), kPrevious);
    // Older than its sources: the set is to be composed again, and fails.
    fs::last_write_time(
        root / "broken/emotion_glyph.bmp",
        fs::last_write_time(root / "broken/EMOTION_1_UP.bmp") - std::chrono::hours(1));
    fs::create_directories(root / "half");
    // The first state alone: the folder counts as a set and fails on its second state.
    WriteFile((root / "half/EMOTION_1_UP.bmp").string(), Bmp24(2, 2, [](int, int) { return 0u; }));
    // A folder bearing a source's name must not start a set.
    fs::create_directories(root / "no-names/EMOTION_1_UP.bmp");
    WriteFile((root / "no-names/notes.txt").string(), {'h', 'i'});
    // Names are matched with their case; taken for a first state, this file would add a failed set
    // to the counts.
    WriteFile((root / "no-names/emotion_1_up.bmp").string(),
              Bmp24(2, 2, [](int, int) { return 0u; }));
    // Following this link would reach set-a a second time.
    fs::create_directory_symlink("set-a", root / "link-to-set");
    // Points back to the root itself, so a search that followed it would go round and round.
    fs::create_directory_symlink(".", root / "loop");
  }

  // What `compose` writes when run in `folder`.
  Bytes ComposedIn(const fs::path& folder) const {
    TScratchDir out;
    // No source names are given, so compose takes the default names in the folder it runs in,
    // which must match what tree picks there.
    const TCliResult result =
        RunCli(folder, {"compose", "-q", "-o", (out / "expected.bmp").string()});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return ReadFile((out / "expected.bmp").string());
  }

  const Bytes kPrevious = {'o', 'l', 'd'};
  // GoogleTest creates a new fixture object for each test, so each starts from a fresh directory
  // that SetUp fills.
  TScratchDir dir_;
};

// One command line with the language it runs in and the messages expected. The scratch path is not
// known when the row is written, so the text holds a placeholder that WithRoot fills in.
struct TreeRow {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> environment;
  std::string err;  // with ROOT for the tree's full path
};

std::string WithRoot(std::string text, const std::string& root) {
  for (std::size_t at = text.find("ROOT"); at != std::string::npos; at = text.find("ROOT", at)) {
    text.replace(at, 4, root);
    // The search goes on behind the inserted path. Starting again at the same place would loop
    // without end if the path itself contained the placeholder.
    at += root.size();
  }
  return text;
}

TEST_F(TreeCliTest, EveryFolderWithTheNamesIsComposedInPlaceAndFailuresReportedInOrder) {
  // Folders in order of name: broken, half, set-a. A warning takes its place among the failures
  // but does not make its set fail.
  const std::string english =
      "glyphstrip-cli: root/broken: EMOTION_3_CLICK.bmp: not a valid bitmap image\n"
      "glyphstrip-cli: root/half: cannot open file ROOT/half/EMOTION_2_DISABLE.bmp: No such "
      "file or directory\n"
      "glyphstrip-cli: root/set-a: EMOTION_2_DISABLE.bmp: warning: scaled from 4x2 to the "
      "cell's 3x2\n";
  // Same lines in the same order; the system's own reason, "No such file or directory", stays in
  // English.
  const std::string japanese =
      "glyphstrip-cli: root/broken: EMOTION_3_CLICK.bmp: ビットマップイメージが不正です.\n"
      "glyphstrip-cli: root/half: ファイル ROOT/half/EMOTION_2_DISABLE.bmp は開けません。 No "
      "such file or directory \n"
      "glyphstrip-cli: root/set-a: EMOTION_2_DISABLE.bmp: 警告: 4×2 からセルの 3×2 に拡大縮小さ"
      "れます\n";
  // The lines come in folder order whatever the number of workers.
  const std::vector<TreeRow> rows = {
      {"one worker", {"tree", "-j", "1", "root"}, kEnglish, english},
      {"three workers", {"tree", "--jobs", "3", "root"}, kEnglish, english},
      {"a worker a core, Japanese", {"tree", "root/"}, kJapanese, japanese},
  };
  const fs::path root = dir_ / "root";
  // Taken before the first run: it includes the old strip in "broken" but none of the three strips
  // still to be made.
  const std::vector<std::string> files_before = FilesUnder(root);
  for (const TreeRow& row : rows) {
    SCOPED_TRACE(row.name);
    for (const char* folder : {"", "set-a", "set-a/nested/deep"}) {
      // Strips from the previous row would be up to date, and the count of three composed would no
      // longer hold.
      fs::remove(root / folder / "emotion_glyph.bmp");
    }
    const TCliResult result = RunCli(dir_.Path(), row.args, {.environment = row.environment});
    EXPECT_EQ(result.exit_code, 1);
    // Composed are the root, set-a and set-a/nested/deep; failed are broken and half. The folder
    // without the names and the links add nothing.
    EXPECT_EQ(result.out, "3 composed, 0 up to date, 2 failed\n");
    EXPECT_EQ(result.err, WithRoot(row.err, root.string()));

    for (const char* folder : {"", "set-a", "set-a/nested/deep"}) {
      EXPECT_EQ(ReadFile((root / folder / "emotion_glyph.bmp").string()), ComposedIn(root / folder))
          << folder;
    }
    // A failed set must not damage the strip it already had.
    EXPECT_EQ(ReadFile((root / "broken/emotion_glyph.bmp").string()), kPrevious);
    // Nothing else appeared: no strip where a set is incomplete or absent,
    // no temporary file, nothing through the links.
    std::vector<std::string> expected = files_before;
    for (const char* strip :
         {"emotion_glyph.bmp", "set-a/emotion_glyph.bmp", "set-a/nested/deep/emotion_glyph.bmp"}) {
      expected.push_back(strip);
    }
    std::sort(expected.begin(), expected.end());
    // unique drops neighbouring duplicates only, so the sort has to come first.
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(FilesUnder(root), expected);
  }
}

TEST_F(TreeCliTest, ProgressOnATerminalIsRewrittenInPlaceAndGivesWayToTheLastLine) {
  // The two folders hold three sets: set-a, the one nested below it, and broken.
  const TCliResult result =
      RunCli(dir_.Path(), {"tree", "-q", "root/set-a", "root/broken"}, {.stdout_terminal = true});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_TRUE(result.out.starts_with("\r0/3 sets, 0 failed")) << result.out;
  // Just the first and last states of the progress are checked, as the steps between depend on how
  // the work proceeds.
  EXPECT_NE(result.out.find("\r3/3 sets, 1 failed"), std::string::npos) << result.out;
  // "3/3 sets, 1 failed" has 18 characters, so 18 spaces wipe it out before the summary is written
  // at the start of the same line. A longer progress text would need more spaces.
  EXPECT_TRUE(
      result.out.ends_with("\r" + std::string(18, ' ') + "\r2 composed, 0 up to date, 1 failed\n"))
      << result.out;
  // The size warning for set-a is missing here because of -q; errors are still printed.
  EXPECT_EQ(result.err,
            "glyphstrip-cli: root/broken: EMOTION_3_CLICK.bmp: not a valid bitmap image\n");
}

TEST(TreeCliArgumentsTest, EachFolderOnceAndUnreadableOnesCountedAsFailed) {
  struct Row {
    const char* name;
    std::vector<std::string> dirs;
    int exit_code;
    std::string out;
    std::string err;  // with ROOT for the scratch directory's full path
  };
  // Messages repeat the folder as it was typed and give the full path of what could not be opened.
  // A folder that cannot be read counts as one failure; a readable one without a set counts as
  // none, yet both exit with 1.
  const std::vector<Row> rows = {
      {"missing folder",
       {"nope"},
       1,
       "0 composed, 0 up to date, 1 failed\n",
       "glyphstrip-cli: nope: cannot open file ROOT/nope: No such file or directory\n"},
      {"a file, not a folder",
       {"a/EMOTION_1_UP.bmp"},
       1,
       "0 composed, 0 up to date, 1 failed\n",
       "glyphstrip-cli: a/EMOTION_1_UP.bmp: cannot open file ROOT/a/EMOTION_1_UP.bmp: Not a "
       "directory\n"},
      {"the same folder three ways",
       {"a", "./a", "a/"},
       0,
       "1 composed, 0 up to date, 0 failed\n",
       ""},
      {"a folder and a link to it", {"link", "."}, 0, "1 composed, 0 up to date, 0 failed\n", ""},
      // A mistyped folder fails a build.
      {"a folder holding no set",
       {"empty"},
       1,
       "0 composed, 0 up to date, 0 failed\n",
       "glyphstrip-cli: no glyph set found in empty\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new tree for each row, as a strip left by an earlier row would turn "1 composed" into "1
    // up to date".
    TScratchDir dir;
    WriteSet(dir / "a", 2, 1, 0x123456);
    fs::create_directory(dir / "empty");
    // Makes the folder "a" reachable under a second name, for the row that expects it to be
    // counted once.
    fs::create_directory_symlink("a", dir / "link");
    std::vector<std::string> args = {"tree"};
    args.insert(args.end(), row.dirs.begin(), row.dirs.end());
    const TCliResult result = RunCli(dir.Path(), args);
    EXPECT_EQ(result.exit_code, row.exit_code);
    EXPECT_EQ(result.out, row.out);
    EXPECT_EQ(result.err, WithRoot(row.err, dir.Path().string()));
  }
}

// An RGBA PNG of width × height, its samples varied by `seed`.
Bytes RgbaPng(std::uint32_t width, std::uint32_t height, int seed) {
  PngLayout png;
  png.width = width;
  png.height = height;
  // Four samples per pixel, so a 3x2 picture takes 24.
  for (std::uint32_t i = 0; i < width * height * 4; ++i) {
    // Stays within 0 to 255. With seed 1 the first pixel is 11, 48, 85, 122.
    png.samples.push_back(static_cast<std::uint16_t>((i * 37 + seed * 11) % 256));
  }
  return BuildPng(png);
}

TEST(TreeCliPngTest, StatesAreReadFromTheirPngWhereTheBmpIsMissingAndStripsWrittenAsAsked) {
  TScratchDir dir;
  // A set of PNG files only, found by its first state's PNG; and a mixed
  // set where the click state has both files, its BMP taken.
  const fs::path png_set = dir / "png-set";
  fs::create_directories(png_set);
  int seed = 0;
  for (const char* name : kSourceFileNames) {
    // Copies the name up to its last dot: for EMOTION_1_UP.bmp that is at index 12, giving
    // EMOTION_1_UP. A name without a dot would break this, as rfind would return npos.
    const std::string stem(name, std::string_view(name).rfind('.'));
    WriteFile((png_set / (stem + ".png")).string(), RgbaPng(3, 2, ++seed));
  }
  const fs::path mixed = dir / "mixed";
  fs::create_directories(mixed);
  WriteFile((mixed / "EMOTION_1_UP.bmp").string(), Bmp24(2, 2, [](int x, int y) {
              return static_cast<std::uint32_t>(0x204060 + x * 9 + y);
            }));
  // 4x3 in a set of 2x2 cells, so this state is also scaled; -q keeps the warning out of the
  // messages, which are expected to be empty.
  WriteFile((mixed / "EMOTION_2_DISABLE.png").string(), RgbaPng(4, 3, 5));
  WriteFile((mixed / "EMOTION_3_CLICK.bmp").string(), Bmp32(2, 2, [](int x, int y) {
              return 0x80102030u + static_cast<std::uint32_t>(x + y);
            }));
  // Other pixels than the BMP of the same state, so a strip made from the wrong file would differ.
  WriteFile((mixed / "EMOTION_3_CLICK.png").string(), RgbaPng(2, 2, 6));
  WriteFile((mixed / "EMOTION_4_DOWN.png").string(), RgbaPng(1, 1, 7));
  // The files each set should be read from, in state order; the expected strips are composed from
  // these names.
  const std::vector<std::pair<fs::path, std::vector<std::string>>> sets = {
      {mixed,
       {"EMOTION_1_UP.bmp", "EMOTION_2_DISABLE.png", "EMOTION_3_CLICK.bmp", "EMOTION_4_DOWN.png"}},
      {png_set,
       {"EMOTION_1_UP.png", "EMOTION_2_DISABLE.png", "EMOTION_3_CLICK.png", "EMOTION_4_DOWN.png"}},
  };

  struct Row {
    const char* name;
    std::vector<std::string> args;
    const char* strip;
    // The strip in the other format, which must not appear beside the one asked for.
    const char* not_written;
  };
  const std::vector<Row> rows = {
      {"BMP strips", {"tree", "-q", "."}, "emotion_glyph.bmp", "emotion_glyph.png"},
      {"PNG strips",
       {"tree", "-q", "--format", "png", "."},
       "emotion_glyph.png",
       "emotion_glyph.bmp"},
      {"PNG strips, the format in capitals",
       {"tree", "-q", "--format", "PNG", "."},
       "emotion_glyph.png",
       "emotion_glyph.bmp"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (const auto& [folder, names] : sets) {
      // Both formats are removed before each row. The last two rows write the same PNG name, and a
      // leftover strip would be reported as up to date.
      fs::remove(folder / "emotion_glyph.bmp");
      fs::remove(folder / "emotion_glyph.png");
    }
    const TCliResult result = RunCli(dir.Path(), row.args);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "2 composed, 0 up to date, 0 failed\n");
    EXPECT_EQ(result.err, "");
    for (const auto& [folder, names] : sets) {
      SCOPED_TRACE(folder.filename().string());
      // What `compose` writes from the names the set should be read from.
      TScratchDir out;
      // No format option is passed here: compose takes the format from the extension of its output
      // name.
      std::vector<std::string> compose = {"compose", "-q", "-o", (out / row.strip).string()};
      compose.insert(compose.end(), names.begin(), names.end());
      // Without the expected strip the comparison below means nothing, so the test stops here.
      ASSERT_EQ(RunCli(folder, compose).exit_code, 0);
      EXPECT_EQ(ReadFile((folder / row.strip).string()), ReadFile((out / row.strip).string()));
      EXPECT_FALSE(fs::exists(folder / row.not_written));
    }
  }
}

}  // namespace
}  // namespace glyphstrip::testkit
