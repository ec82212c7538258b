// glyphstrip-cli compose and glyph sets: without files it finds its folder's
// set as tree does; named files give their density; the strip's name says
// its format; --depfile names what the strip was made from.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/bmp_builder.h"
#include "testing/png_builder.h"
#include "tests/cli/cli_runner.h"

namespace glyphstrip::testkit {
namespace {

namespace fs = std::filesystem;

// In cell order: the index here is the cell's index in the strip, which CellColour counts on.
const std::vector<std::string> kStates = {"_1_UP", "_2_DISABLE", "_3_CLICK", "_4_DOWN"};

Bytes Solid(int width, int height, std::uint32_t rgb) {
  return Bmp24(width, height, [=](int, int) { return rgb; });
}

Bytes SolidPng(int width, int height, std::uint32_t rgb) {
  return BuildPng(PngOfArgb(width, height, false, [=](int, int) { return rgb; }));
}

// The state files of `stem` (+ `density`) with `extension`, each a colour.
std::vector<std::string> WriteSet(const fs::path& folder, const std::string& stem,
                                  const std::string& extension, int size = 2,
                                  const std::string& density = "") {
  // Colours step by 0x111111 from 0x102030, so the four states are 0x102030, 0x213141, 0x324252
  // and 0x435363, and a cell in the wrong place shows. The names come back relative to the folder,
  // ready to be arguments of a run there.
  std::vector<std::string> names;
  std::uint32_t colour = 0x102030;
  for (const std::string& state : kStates) {
    names.push_back(stem + state + density + extension);
    WriteFile((folder / names.back()).string(),
              extension == ".png" ? SolidPng(size, size, colour) : Solid(size, size, colour));
    colour += 0x111111;
  }
  return names;
}

// The reference for the other tests: the same files named explicitly, in order. The strip goes to
// a scratch directory of its own, so that making it adds nothing to the folder under test.
Bytes ComposedFrom(const fs::path& folder, const std::vector<std::string>& names) {
  TScratchDir out;
  std::vector<std::string> args = {"compose", "-q", "-o", (out / "x.bmp").string()};
  args.insert(args.end(), names.begin(), names.end());
  EXPECT_EQ(RunCli(folder, args).exit_code, 0);
  return ReadFile((out / "x.bmp").string());
}

// Each row fills a fresh folder with sets, runs compose without naming files and checks exit code,
// message and strip. A written strip must equal the one made from the expected set's files by
// name, and then the one tree makes of the same folder.
TEST(ComposeSetsCliTest, WithoutFilesTheFoldersSetIsFoundAsTreeFindsIt) {
  struct Row {
    const char* name;
    std::vector<std::pair<std::string, std::string>> sets;  // stem, extension
    std::string strip;                                      // "": none is written
    // Two words, stem and extension, matched against the entries of sets; empty when no strip is
    // expected.
    std::vector<std::string> from;                          // the stem composed
    int exit_code;
    std::string err;  // ROOT for the folder
  };
  const std::vector<Row> rows = {
      {"the seed's names as PNG files",
       {{"EMOTION", ".png"}},
       "emotion_glyph.bmp",
       {"EMOTION", ".png"},
       0,
       ""},
      {"the seed's set before others",
       {{"EMOTION", ".bmp"}, {"other", ".png"}},
       "emotion_glyph.bmp",
       {"EMOTION", ".bmp"},
       0,
       ""},
      {"a folder's one set of any name",
       {{"Save", ".png"}},
       "save_glyph.bmp",
       {"Save", ".png"},
       0,
       ""},
      {"one name at two densities: the lower",
       {{"save", ".png"}, {"save@2x", ".png"}},
       "save_glyph.bmp",
       {"save", ".png"},
       0,
       ""},
      {"several names",
       {{"a", ".png"}, {"b", ".bmp"}},
       "",
       {},
       1,
       "glyphstrip-cli: 2 glyph sets here (a, b): name the files of one, or compose them all "
       "with tree\n"},
      {"none: the seed's names, as ever",
       {},
       "",
       {},
       1,
       "glyphstrip-cli: cannot open file ROOT/EMOTION_1_UP.bmp: No such file or directory\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TScratchDir dir;
    std::vector<std::string> composed_from;
    for (const auto& [stem, extension] : row.sets) {
      const std::size_t at = stem.find('@');
      const auto names = WriteSet(dir.Path(), stem.substr(0, at), extension, 2,
                                  at == std::string::npos ? "" : stem.substr(at));
      // Both parts must match, since a row may hold sets that differ in one of them.
      if (!row.from.empty() && stem == row.from[0] && extension == row.from[1]) {
        composed_from = names;
      }
    }
    const TCliResult result = RunCli(dir.Path(), {"compose"});
    EXPECT_EQ(result.exit_code, row.exit_code);
    std::string err = row.err;
    // The scratch directory's path is known only at run time, so the row's ROOT is replaced here;
    // a message without it is compared as it stands.
    if (const auto at = err.find("ROOT"); at != std::string::npos) {
      err.replace(at, 4, dir.Path().string());
    }
    EXPECT_EQ(result.err, err);
    // The rows that fail have no strip to compare.
    if (row.strip.empty()) continue;
    EXPECT_EQ(ReadFile((dir / row.strip).string()), ComposedFrom(dir.Path(), composed_from));
    // tree composes that folder into the same bytes.
    fs::rename(dir / row.strip, dir / "compose.bmp");
    // The rename above has cleared the strip's name, so the file read next is the one tree wrote
    // and not the one compose left.
    ASSERT_EQ(RunCli(dir.Path(), {"tree", "-q", "."}).exit_code, 0);
    EXPECT_EQ(ReadFile((dir / row.strip).string()), ReadFile((dir / "compose.bmp").string()));
  }
}

TEST(ComposeSetsCliTest, NamedFilesTakeTheFirstsDensity) {
  TScratchDir dir;
  // The 1x set is not named on the command line; it lies in the folder as the measure for the @2x
  // files. Its 2x2 cell doubled is 4x4, which the set below has, so that run stays silent.
  WriteSet(dir.Path(), "a", ".bmp", 2);
  const auto twice = WriteSet(dir.Path(), "a", ".bmp", 4, "@2x");
  // Twice the 1x cell of 2x2 would be 4x4, so 3x3 draws the warning; it does not change the exit
  // code.
  const auto odd = WriteSet(dir.Path(), "b", ".bmp", 3, "@2x");
  WriteSet(dir.Path(), "b", ".bmp", 2);

  const TCliResult right = RunCli(dir.Path(), {"compose", twice[0], twice[1], twice[2], twice[3]});
  EXPECT_EQ(right.exit_code, 0) << right.err;
  EXPECT_EQ(right.err, "");
  // No -o was given: the default name takes over the density of the named files.
  EXPECT_EQ(ReadFile((dir / "emotion_glyph@2x.bmp").string()), ComposedFrom(dir.Path(), twice));

  const TCliResult wrong =
      RunCli(dir.Path(), {"compose", "-o", "b.bmp", odd[0], odd[1], odd[2], odd[3]});
  EXPECT_EQ(wrong.exit_code, 0);
  EXPECT_EQ(wrong.err,
            "glyphstrip-cli: b_1_UP@2x.bmp: warning: the cell is 3x3, not 2 times the "
            "1x cell's 2x2\n");
}

TEST(ComposeSetsCliTest, TheStripsNameSaysItsFormatUnlessFormatDoes) {
  struct Row {
    std::vector<std::string> args;
    int exit_code;
    std::string file;  // written
    bool png;
  };
  // Extensions count in either case, --format overrides them, and without -o it also picks the
  // default name's extension. The rows with exit code 2 must have the strip's name as their second
  // argument, because the expected message is built from it.
  const std::vector<Row> rows = {
      {{"-o", "s.png"}, 0, "s.png", true},
      {{"-o", "S.PnG"}, 0, "S.PnG", true},
      {{"-o", "s.bmp"}, 0, "s.bmp", false},
      {{"-o", "strip"}, 0, "strip", false},  // no extension: BMP, as ever
      {{"-o", "s.jpg", "--format", "png"}, 0, "s.jpg", true},
      {{"--format", "png"}, 0, "emotion_glyph.png", true},
      {{"-o", "s.jpg"}, 2, "", false},
      {{"-o", "dir.v2/s.tiff"}, 2, "", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    TScratchDir dir;
    // The folder exists, so the row that writes into it can fail for its extension alone; its own
    // name has a dot too, which must not be taken for the strip's extension.
    fs::create_directory(dir / "dir.v2");
    WriteSet(dir.Path(), "EMOTION", ".bmp");
    std::vector<std::string> args = {"compose"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const TCliResult result = RunCli(dir.Path(), args);
    EXPECT_EQ(result.exit_code, row.exit_code) << result.err;
    if (row.exit_code == 2) {
      EXPECT_EQ(result.err, "glyphstrip-cli: -o " + row.args[1] +
                                ": a strip is written as .bmp or .png; name one of those, or "
                                "say which with --format\nTry 'glyphstrip-cli compose --help' "
                                "for more information.\n");
      continue;
    }
    const Bytes file = ReadFile((dir / row.file).string());
    // Guards the indexing below, which would run past the end of a shorter file.
    ASSERT_GE(file.size(), 4u);
    // Bytes 1 to 3 of a PNG signature spell PNG, whereas a BMP has M at byte 1; this looks at the
    // content and so does not depend on the name.
    EXPECT_EQ(file[1] == 'P' && file[2] == 'N' && file[3] == 'G', row.png);
  }
}

TEST(ComposeSetsCliTest, ADependencyFileNamesTheStripAndEachFileRead) {
  TScratchDir dir;
  // The space in this folder's name and the # in the strip's are special to make, so the expected
  // rule must show both with a backslash.
  fs::create_directories(dir / "out dir");
  fs::create_directories(dir / "art");
  const auto names = WriteSet(dir / "art", "save", ".png");
  std::vector<std::string> args = {"compose", "--depfile", "out dir/s.d", "-o", "out dir/s#1.png"};
  for (const std::string& name : names) args.push_back("art/" + name);
  const TCliResult result = RunCli(dir.Path(), args);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const Bytes depfile = ReadFile((dir / "out dir/s.d").string());
  EXPECT_EQ(std::string(depfile.begin(), depfile.end()),
            "out\\ dir/s\\#1.png: art/save_1_UP.png art/save_2_DISABLE.png art/save_3_CLICK.png "
            "art/save_4_DOWN.png\n");

  // Found in the folder, with the disabled cell made: the up image once.
  fs::remove(dir / "art/save_2_DISABLE.png");
  // Run inside art without naming files, so the prerequisites carry no folder. The disabled state
  // has no file of its own now, which leaves three names.
  const TCliResult found = RunCli(dir / "art", {"compose", "--derive-disabled", "--depfile", "d"});
  ASSERT_EQ(found.exit_code, 0) << found.err;
  const Bytes made = ReadFile((dir / "art/d").string());
  EXPECT_EQ(std::string(made.begin(), made.end()),
            "save_glyph.bmp: save_1_UP.png save_3_CLICK.png save_4_DOWN.png\n");

  // A composition that fails leaves the last one's.
  WriteFile((dir / "art/save_3_CLICK.png").string(), Bytes(60, 'X'));
  // Sixty bytes of X are no image, so this run fails after the previous one has left a good d,
  // which must keep its bytes.
  const TCliResult failed = RunCli(dir / "art", {"compose", "--derive-disabled", "--depfile", "d"});
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_EQ(ReadFile((dir / "art/d").string()), made);

  struct Row {
    std::vector<std::string> args;
    int exit_code;
    std::string err;
  };
  // Standard output has no file name for a rule's target, a watch has no end at which to read the
  // file, and a line break cannot be written in a rule. The first two are usage errors with exit
  // code 2, the last fails with 1.
  const std::vector<Row> misuse = {
      {{"compose", "--depfile", "d", "-o", "-"},
       2,
       "glyphstrip-cli: --depfile names the strip's file: name one with -o, not -\n"
       "Try 'glyphstrip-cli compose --help' for more information.\n"},
      {{"compose", "--depfile", "d", "--watch"},
       2,
       "glyphstrip-cli: --depfile is read once a composition has ended, and a watch does not "
       "end; leave out one of them\nTry 'glyphstrip-cli compose --help' for more information.\n"},
      {{"compose", "--depfile", "d", "-o", "a\nb.bmp", "art/save_1_UP.png"},
       1,
       "glyphstrip-cli: 'a'$'\\n''b.bmp' cannot be named in a dependency file: it holds a line "
       "break\n"},
  };
  for (const Row& row : misuse) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    const TCliResult r = RunCli(dir.Path(), row.args, {.stdout_file = "/dev/null"});
    EXPECT_EQ(r.exit_code, row.exit_code);
    EXPECT_EQ(r.err, row.err);
    // The good runs wrote their dependency files into other folders, so a d here could only come
    // from one of these rows.
    EXPECT_FALSE(fs::exists(dir / "d"));
  }
}

// The colour of cell `cell` of a 2 × 2-cell 32-bit strip file.
std::uint32_t CellColour(const fs::path& strip, int cell) {
  const Bytes file = ReadFile(strip.string());
  // The pixels start after 54 bytes of headers, and a cell is 2 pixels of 4 bytes wide: cell 1
  // begins at 54 + 8 = 62. This is the bottom row, which serves as well as the top in a cell of
  // one colour. The mask drops alpha.
  return U32At(file, 54 + static_cast<std::size_t>(cell) * 2 * 4) & 0xFFFFFF;
}

TEST(ComposeSetsCliTest, AWatchFollowsEveryFileTheSetsStatesMayBeReadFrom) {
  TScratchDir dir;
  WriteSet(dir.Path(), "save", ".png");
  // The strip is read after the line that reports it, so the checks need no delay and do not see
  // the composition before.
  TCliProcess watch(dir.Path(), {"compose", "--watch"});
  ASSERT_EQ(watch.OutLine(), "composed save_glyph.bmp") << watch.RestErr();
  // Cell 1 is the disabled state, the second colour of the set: 0x102030 + 0x111111.
  EXPECT_EQ(CellColour(dir / "save_glyph.bmp", 1), 0x213141u);
  // A BMP beside the PNG is read before it from now on.
  WriteFile((dir / "save_2_DISABLE.bmp").string(), Solid(2, 2, 0xABCDEF));
  // The new file was not there when the watch began, so this line comes only if the watch also
  // follows names that do not exist yet.
  ASSERT_EQ(watch.OutLine(), "composed save_glyph.bmp") << watch.RestErr();
  EXPECT_EQ(CellColour(dir / "save_glyph.bmp", 1), 0xABCDEFu);
  // An interrupt is the normal way to end a watch, hence exit code 0 and nothing on standard
  // error.
  watch.Signal(SIGINT);
  EXPECT_EQ(watch.Wait(), 0);
  EXPECT_EQ(watch.RestErr(), "");
}

}  // namespace
}  // namespace glyphstrip::testkit
