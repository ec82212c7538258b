// glyphstrip-cli tree over icon libraries: any set name and several sets a
// folder, densities, other naming conventions, strips kept up to date by
// make's rule, an output folder apart from a tree that is only read, the
// disabled cell made, and names that cannot break a message's line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/bmp_builder.h"
#include "testing/png_builder.h"
#include "testing/unprivileged.h"
#include "tests/cli/cli_runner.h"

namespace glyphstrip::testkit {
namespace {

namespace fs = std::filesystem;

// Builds small icon folders in scratch directories, runs the tree command on them as a process,
// and compares its exit code, summary, messages and strips with exact expectations. WriteSet draws
// the sources and returns their names in state order; ComposedFrom passes such names to the
// compose command, and the bytes it gets back are what the tree's strip must equal, so no stored
// image is needed. FilesUnder and TStamp serve the checks that something was left alone. The order
// of the states here is the order of the cells, and tests rely on index 1 being the disabled one
// when they remove that file.
const std::vector<std::string> kStates = {"_1_UP", "_2_DISABLE", "_3_CLICK", "_4_DOWN"};

// A picture of width × height, its colours varied by `seed`.
Bytes Picture(int width, int height, std::uint32_t seed, bool png = false) {
  // The factor is odd, so neighbouring seeds still differ after the mask to 24 bits. With seed 1
  // the pixel at (0,0) is 0x010305, at (1,0) 0x010325 and at (0,1) 0x012305.
  const auto rgb = [=](int x, int y) {
    return (seed * 0x10305 + static_cast<std::uint32_t>(x * 0x20 + y * 0x2000)) & 0xFFFFFF;
  };
  // Both builders draw from the same colour function, so a test can switch the format without
  // touching the colours.
  return png ? BuildPng(PngOfArgb(width, height, false, rgb)) : Bmp24(width, height, rgb);
}

// The four state files of `stem` in `folder`, named stem + state + density + ext.
std::vector<std::string> WriteSet(const fs::path& folder, const std::string& stem, int width,
                                  int height, const std::string& density = "",
                                  const std::string& extension = ".bmp") {
  // An existing folder is no error here, which lets a test put several sets into one folder.
  fs::create_directories(folder);
  std::vector<std::string> names;
  // Density is part of the hash, so "save" and "save@2x" start from different colours and a strip
  // made from the wrong density shows. Hash values depend on the standard library, which is one
  // reason to compare with compose and not with fixed bytes.
  std::uint32_t seed = static_cast<std::uint32_t>(std::hash<std::string>{}(stem + density));
  for (const std::string& state : kStates) {
    names.push_back(stem + state + density + extension);
    // Each state gets the next seed, so two cells in the wrong order change the strip. Just the
    // exact extension ".png" selects PNG data; with another extension the file holds a BMP.
    WriteFile((folder / names.back()).string(),
              Picture(width, height, ++seed, extension == ".png"));
  }
  // The names are relative to the folder, as compose needs them when it is run there.
  return names;
}

// What `compose` writes from `names` in `folder`.
Bytes ComposedFrom(const fs::path& folder, const std::vector<std::string>& names,
                   const std::vector<std::string>& options = {}) {
  // The expected strip goes to a scratch directory of its own, so it cannot turn up in the tree
  // under test or in a listing of it.
  TScratchDir out;
  std::vector<std::string> args = {"compose", "-q", "-o", (out / "expected.bmp").string()};
  // Options go before the names, and the names keep their order because it decides the order of
  // the cells.
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), names.begin(), names.end());
  const TCliResult result = RunCli(folder, args);
  // An EXPECT, since GoogleTest's ASSERT macros need a function that returns void. A failed
  // compose is reported here with its message before the bytes are compared.
  EXPECT_EQ(result.exit_code, 0) << result.err;
  return ReadFile((out / "expected.bmp").string());
}

// Lists the regular files below the root as relative paths. Folders are left out, so an empty
// folder that appears goes unnoticed. The iterator's order is unspecified, hence the sort, without
// which two listings could not be compared with ==.
std::vector<std::string> FilesUnder(const fs::path& root) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), root).string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Tells whether a strip was written again. A file replaced by a new one normally gets another
// inode, and one rewritten in place gets a new modification time, so both are kept.
struct TStamp {
  ino_t inode = 0;
  timespec modified{};
  // timespec has no comparison of its own, so its seconds and nanoseconds are compared one by one.
  bool operator==(const TStamp& other) const {
    return inode == other.inode && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec;
  }
};

TStamp StampOf(const fs::path& file) {
  // Zeroed first, so a failed stat reports its error and returns an all-zero stamp, not random
  // memory.
  struct stat st {};
  EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
  return {st.st_ino, st.st_mtim};
}

TEST(TreeSetsCliTest, EverySetOfAFolderIsComposedAloneEachDensityApart) {
  TScratchDir dir;
  const fs::path icons = dir / "icons";
  const auto save = WriteSet(icons, "save", 3, 2, "", ".png");
  // 6x4 is twice 3x2 both ways, so this pair gives no warning. The 1x set is PNG and this one BMP,
  // which is no obstacle because each density is a set of its own.
  const auto save2 = WriteSet(icons, "save", 6, 4, "@2x");
  const auto open = WriteSet(icons, "Open", 2, 2);
  const auto open2 = WriteSet(icons, "Open", 5, 4, "@2x");  // not twice the 1x cell
  // The first state alone is enough for a set to be found; it then fails on the second state, the
  // first name that is missing.
  WriteFile((icons / "half_1_UP.bmp").string(), Picture(2, 2, 1));
  WriteFile((icons / "readme.txt").string(), {'h', 'i'});

  const TCliResult result = RunCli(dir.Path(), {"tree", "icons"});
  EXPECT_EQ(result.exit_code, 1);
  // The four are save and Open in two densities each. The failure of "half" sets the exit code to
  // 1 but does not stop the others.
  EXPECT_EQ(result.out, "4 composed, 0 up to date, 1 failed\n");
  // Sets in order of name, byte by byte, then density.
  EXPECT_EQ(result.err,
            "glyphstrip-cli: icons: Open_1_UP@2x.bmp: warning: the cell is 5x4, not 2 times the "
            "1x cell's 2x2\n"
            "glyphstrip-cli: icons: cannot open file " +
                (icons / "half_2_DISABLE.bmp").string() + ": No such file or directory\n");
  EXPECT_EQ(ReadFile((icons / "save_glyph.bmp").string()), ComposedFrom(icons, save));
  EXPECT_EQ(ReadFile((icons / "save_glyph@2x.bmp").string()), ComposedFrom(icons, save2));
  // The strip's name is in lower case although the sources say "Open", and the density stays at
  // the end of the name.
  EXPECT_EQ(ReadFile((icons / "open_glyph.bmp").string()), ComposedFrom(icons, open));
  EXPECT_EQ(ReadFile((icons / "open_glyph@2x.bmp").string()), ComposedFrom(icons, open2));
  EXPECT_FALSE(fs::exists(icons / "half_glyph.bmp"));

  // PNG strips, the same names with their extension.
  const TCliResult png = RunCli(dir.Path(), {"tree", "-q", "--format", "png", "icons"});
  // Four are composed again although their BMP strips are fresh: the strips looked for now end in
  // .png, and none exists yet.
  EXPECT_EQ(png.out, "4 composed, 0 up to date, 1 failed\n");
  EXPECT_TRUE(fs::exists(icons / "open_glyph@2x.png"));
}

TEST(TreeSetsCliTest, OtherNamingConventionsByTheirOptions) {
  TScratchDir dir;
  const fs::path art = dir / "art";
  fs::create_directories(art);
  // In state order, so the same list can be given to compose for the expected strip.
  const std::vector<std::string> names = {"open.png", "open_disabled.png", "open_pressed.png",
                                          "open_down.png"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    WriteFile((art / names[i]).string(), Picture(3, 3, static_cast<std::uint32_t>(i), true));
  }
  // The first pattern is the bare name, which fits open_disabled.png and the finished
  // open-strip.bmp as well. Taking either for a first state would add a set that lacks its other
  // files, and the run would report a failure.
  const std::vector<std::string> args = {
      "tree",         "--states",     "{name},{name}_disabled,{name}_pressed,{name}_down",
      "--strip-name", "{name}-strip", "art"};
  const TCliResult first = RunCli(dir.Path(), args);
  EXPECT_EQ(first.exit_code, 0) << first.err;
  EXPECT_EQ(first.out, "1 composed, 0 up to date, 0 failed\n");
  // The sources are PNG, yet the strip is a BMP because no format was asked for.
  EXPECT_EQ(ReadFile((art / "open-strip.bmp").string()), ComposedFrom(art, names));
  // Neither the later states nor the strip are taken for sets of their own.
  const TCliResult second = RunCli(dir.Path(), args);
  EXPECT_EQ(second.exit_code, 0) << second.err;
  EXPECT_EQ(second.out, "0 composed, 1 up to date, 0 failed\n");
  EXPECT_EQ(second.err, "");
}

TEST(TreeSetsCliTest, AStripNewerThanEachOfItsSourcesIsLeftAlone) {
  TScratchDir dir;
  const fs::path root = dir / "root";
  const auto a = WriteSet(root, "a", 2, 2);
  const auto b = WriteSet(root / "sub", "b", 2, 2);
  const auto c = WriteSet(root / "sub", "c", 2, 2, "", ".png");
  const fs::path strip_a = root / "a_glyph.bmp";
  const fs::path strip_b = root / "sub/b_glyph.bmp";
  const fs::path strip_c = root / "sub/c_glyph.bmp";
  // An ASSERT, because the rows below read the times of these strips, and last_write_time throws
  // when a file is missing.
  ASSERT_EQ(RunCli(dir.Path(), {"tree", "root"}).out, "3 composed, 0 up to date, 0 failed\n");

  struct Row {
    const char* name;
    // Runs just before the stamps are taken and the command is started.
    std::function<void()> change;
    std::vector<std::string> args;
    std::string out;
    // Strips that must have a new stamp after the run; those not listed must keep theirs.
    std::vector<fs::path> remade;
  };
  // Sets the source's time relative to its strip instead of waiting for the clock: 1000 makes it
  // one microsecond newer, 0 exactly as old. Equal times must count as out of date, since a source
  // saved in the same clock step as the strip could hold newer content.
  const auto newer = [](const fs::path& source, const fs::path& strip, int ns) {
    fs::last_write_time(source, fs::last_write_time(strip) + std::chrono::nanoseconds(ns));
  };
  // The rows share one tree and depend on their order. Once a row's strip is remade it carries the
  // current time, later than the time given to its source, so the next row counts that set as up
  // to date again.
  const std::vector<Row> rows = {
      {"nothing changed", [] {}, {}, "0 composed, 3 up to date, 0 failed\n", {}},
      {"one source newer",
       [&] { newer(root / "sub" / b[2], strip_b, 1000); },
       {},
       "1 composed, 2 up to date, 0 failed\n",
       {strip_b}},
      {"a source as new as its strip: written within the clock's step, perhaps",
       [&] { newer(root / "sub" / c[0], strip_c, 0); },
       {},
       "1 composed, 2 up to date, 0 failed\n",
       {strip_c}},
      {"a strip gone",
       [&] { fs::remove(strip_a); },
       {},
       "1 composed, 2 up to date, 0 failed\n",
       {strip_a}},
      {"forced",
       [] {},
       {"--force"},
       "3 composed, 0 up to date, 0 failed\n",
       {strip_a, strip_b, strip_c}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Must come before the stamps, so that they describe the tree as the command finds it.
    row.change();
    std::vector<std::pair<fs::path, TStamp>> before;
    for (const fs::path& strip : {strip_a, strip_b, strip_c}) {
      // A strip the row removed has no earlier stamp; that it was made again shows in the
      // summary's count.
      if (fs::exists(strip)) before.emplace_back(strip, StampOf(strip));
    }
    std::vector<std::string> args = {"tree"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    args.push_back("root");
    const TCliResult result = RunCli(dir.Path(), args);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, row.out);
    for (const auto& [strip, stamp] : before) {
      const bool remade =
          std::find(row.remade.begin(), row.remade.end(), strip) != row.remade.end();
      // Checks both directions: a listed strip must have changed and an unlisted one must not.
      // Stamps are used because the rows alter times and not pictures, so a remade strip holds the
      // same bytes as before.
      EXPECT_EQ(StampOf(strip) == stamp, !remade) << strip;
    }
  }
  EXPECT_EQ(ReadFile(strip_b.string()), ComposedFrom(root / "sub", b));
}

TEST(TreeSetsCliTest, OutWritesBesideAMirrorOfTheTreeWhichIsOnlyRead) {
  TScratchDir dir;
  // The root's own name is dropped in the output: a/x/y goes to out/strips/x/y, while a/z and b/z
  // both go to out/strips/z.
  const auto top = WriteSet(dir / "a", "top", 2, 2);
  const auto deep = WriteSet(dir / "a/x/y", "deep", 3, 2, "", ".png");
  const auto other = WriteSet(dir / "b/z", "other", 2, 1);
  // The same set under both roots: mirrored into one folder, the second
  // would overwrite the first.
  WriteSet(dir / "a/z", "other", 1, 1);
  // Taken before the first run, so it lists sources and nothing else.
  const std::vector<std::string> sources_before = FilesUnder(dir.Path());
  // Root may write into a folder whatever its mode, so the read-only modes below would prove
  // nothing if the command ran as root.
  GiveToUnprivileged(dir.Path());
  for (const char* folder : {"a", "a/x", "a/x/y", "a/z", "b", "b/z"}) {
    // 0555 allows listing and entering but no new entries, so a strip or temporary file attempted
    // beside the sources would fail.
    ASSERT_EQ(::chmod((dir / folder).c_str(), 0555), 0);
  }
  // Just "out" is made here; the command has to create "strips" and the mirrored folders below it.
  fs::create_directories(dir / "out");
  GiveToUnprivileged(dir / "out");

  // The callback returns a single string, so exit code, output and messages are joined with '|'
  // and checked together.
  const std::string ran = RunUnprivileged([&] {
    const TCliResult result = RunCli(dir.Path(), {"tree", "--out", "out/strips", "a", "b"});
    return std::to_string(result.exit_code) + "|" + result.out + "|" + result.err;
  });
  // Root a comes first and its z/other takes the strip's name; the set in b/z is refused and
  // counted as failed, and the first strip stays.
  EXPECT_EQ(ran,
            "1|3 composed, 0 up to date, 1 failed\n|glyphstrip-cli: b/z: other_1_UP.bmp: the "
            "strip out/strips/z/other_glyph.bmp is also the strip of a/z/other_1_UP.bmp\n");
  // Without write permission on these folders a user other than root could not delete their files
  // afterwards.
  for (const char* folder : {"a", "a/x", "a/x/y", "a/z", "b", "b/z"}) {
    ::chmod((dir / folder).c_str(), 0755);
  }
  // The sources plus exactly three strips: a leftover temporary file, or a strip inside a or b,
  // would make the lists differ.
  std::vector<std::string> expected = sources_before;
  for (const char* strip : {"out/strips/top_glyph.bmp", "out/strips/x/y/deep_glyph.bmp",
                            "out/strips/z/other_glyph.bmp"}) {
    expected.push_back(strip);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FilesUnder(dir.Path()), expected);
  EXPECT_EQ(ReadFile((dir / "out/strips/x/y/deep_glyph.bmp").string()),
            ComposedFrom(dir / "a/x/y", deep));
  EXPECT_EQ(ReadFile((dir / "out/strips/top_glyph.bmp").string()), ComposedFrom(dir / "a", top));
  (void)other;

  // Up to date is judged by the strips under --out.
  const TCliResult again = RunCli(dir.Path(), {"tree", "--out", "out/strips", "a"});
  // Root a alone has three sets: top, deep and z/other. Looking beside the sources would find no
  // strip and compose all three.
  EXPECT_EQ(again.out, "0 composed, 3 up to date, 0 failed\n");
}

TEST(TreeSetsCliTest, NoSetInAnyDirFailsNamingThem) {
  TScratchDir dir;
  fs::create_directories(dir / "empty");
  fs::create_directories(dir / "odd\nname");
  // A first state's name with an extension that is not read. The content is a real BMP, so it is
  // the name that rules it out.
  WriteFile((dir / "empty/EMOTION_1_UP.jpg").string(), Picture(1, 1, 1));
  const TCliResult result = RunCli(dir.Path(), {"tree", "empty", "odd\nname"});
  EXPECT_EQ(result.exit_code, 1);
  // Nothing counts as failed, yet the exit code is 1, so a mistyped folder does not pass for
  // success.
  EXPECT_EQ(result.out, "0 composed, 0 up to date, 0 failed\n");
  // The plain name is printed bare, the other in shell quoting: 'odd', then $'\n' for the line
  // break, then 'name'.
  EXPECT_EQ(result.err, "glyphstrip-cli: no glyph set found in empty, 'odd'$'\\n''name'\n");
}

TEST(TreeSetsCliTest, ANameHoldingALineBreakStaysInItsOneLine) {
  TScratchDir dir;
  // Printed raw, the part after the break would look like a message line of its own.
  const std::string folder = "set\nglyphstrip-cli: other: forged";
  WriteSet(dir / folder, "a", 2, 2);
  // Replaces the good third state with 60 bytes that are no bitmap. The fourth is removed as well,
  // but the expected message names the third, the earlier in state order.
  WriteFile((dir / folder / "a_3_CLICK.bmp").string(), Bytes(60, 'X'));
  fs::remove(dir / folder / "a_4_DOWN.bmp");
  WriteSet(dir / folder, "b", 2, 2);
  fs::remove(dir / folder / "b_4_DOWN.bmp");
  // With "." as the root, folders are reported as "./set...", while a file that cannot be opened
  // is given by its full path.
  const TCliResult result = RunCli(dir.Path(), {"tree", "-j", "1", "."});
  EXPECT_EQ(result.exit_code, 1);
  const std::string quoted = "'./set'$'\\n''glyphstrip-cli: other: forged'";
  // The whole file's name quoted, as one.
  const std::string full =
      "'" + dir.Path().string() + "/set'$'\\n''glyphstrip-cli: other: forged/b_4_DOWN.bmp'";
  EXPECT_EQ(result.err, "glyphstrip-cli: " + quoted +
                            ": a_3_CLICK.bmp: not a valid bitmap image\n" +
                            "glyphstrip-cli: " + quoted + ": cannot open file " + full +
                            ": No such file or directory\n");
}

TEST(TreeSetsCliTest, ASetAtTheBottomOfADeepChainIsComposed) {
  TScratchDir dir;
  // Made a folder at a time: the library's create_directories refuses a
  // path this long, though the system takes it.
  std::string chain = "d";
  ASSERT_EQ(::mkdir((dir / chain).c_str(), 0755), 0);
  // The walk must cope with 2000 levels. The chain grows to 1 + 1999 × 2 = 3999 characters, and
  // together with the scratch directory's path and the file names it has to stay under Linux's
  // limit of 4096.
  for (int depth = 1; depth < 2000; ++depth) {
    chain += "/d";
    ASSERT_EQ(::mkdir((dir / chain).c_str(), 0755), 0) << depth;
  }
  // The folder exists by now, so the create_directories call in WriteSet has nothing left to make.
  WriteSet(dir / chain, "a", 1, 1);
  const TCliResult result = RunCli(dir.Path(), {"tree", "d"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "1 composed, 0 up to date, 0 failed\n");
  EXPECT_TRUE(fs::exists(dir / chain / "a_glyph.bmp"));
}

TEST(TreeSetsCliTest, TheDisabledCellIsMadeForASetWithoutOneWhenAsked) {
  TScratchDir dir;
  const fs::path art = dir / "art";
  auto made = WriteSet(art, "made", 4, 3);
  // Index 1 is the _2_DISABLE file.
  fs::remove(art / made[1]);
  const auto kept = WriteSet(art, "kept", 4, 3);

  // Without the option the set fails, but "kept" is composed in this run, which is why the next
  // one finds it up to date.
  const TCliResult without = RunCli(dir.Path(), {"tree", "-q", "art"});
  EXPECT_EQ(without.exit_code, 1);
  EXPECT_EQ(without.err, "glyphstrip-cli: art: cannot open file " +
                             (art / "made_2_DISABLE.bmp").string() +
                             ": No such file or directory\n");

  const TCliResult with = RunCli(dir.Path(), {"tree", "-q", "--derive-disabled", "art"});
  EXPECT_EQ(with.exit_code, 0) << with.err;
  EXPECT_EQ(with.out, "1 composed, 1 up to date, 0 failed\n");
  // Compose is given three names with the option, the disabled one left out, and must derive the
  // same cell.
  EXPECT_EQ(ReadFile((art / "made_glyph.bmp").string()),
            ComposedFrom(art, {made[0], made[2], made[3]}, {"--derive-disabled"}));
  // A set with its own disabled file keeps the strip made from that file; the option does not
  // replace it.
  EXPECT_EQ(ReadFile((art / "kept_glyph.bmp").string()), ComposedFrom(art, kept));
}

TEST(TreeSetsCliTest, ListPrintsEachSetsStripAndSourcesAndComposesNothing) {
  TScratchDir dir;
  WriteSet(dir / "art", "a", 2, 2);
  auto b = WriteSet(dir / "art/sub", "b", 2, 2, "@2x", ".png");
  // Removes the disabled state, so this set is incomplete unless --derive-disabled is given.
  fs::remove(dir / "art/sub" / b[1]);
  WriteFile((dir / "art/sub/c_1_UP.bmp").string(), Picture(1, 1, 1));
  const std::vector<std::string> files_before = FilesUnder(dir.Path());

  const TCliResult list = RunCli(dir.Path(), {"tree", "--list", "--format", "png", "art"});
  EXPECT_EQ(list.exit_code, 1);
  // One line per whole set: the strip, then its sources in state order, separated by tabs. The
  // format changes the strip's extension and leaves the sources as they are.
  EXPECT_EQ(list.out,
            "art/a_glyph.png\tart/a_1_UP.bmp\tart/a_2_DISABLE.bmp\tart/a_3_CLICK.bmp\t"
            "art/a_4_DOWN.bmp\n");
  // The missing state is reported under its .bmp name, even in b's set, whose other files are PNG.
  EXPECT_EQ(list.err, "glyphstrip-cli: art/sub: cannot open file " +
                          (dir / "art/sub/b_2_DISABLE@2x.bmp").string() +
                          ": No such file or directory\n"
                          "glyphstrip-cli: art/sub: cannot open file " +
                          (dir / "art/sub/c_2_DISABLE.bmp").string() +
                          ": No such file or directory\n");
  const TCliResult derived =
      RunCli(dir.Path(), {"tree", "--list", "--derive-disabled", "--out", "o", "art/sub"});
  EXPECT_EQ(derived.exit_code, 1);
  // The derived state leaves an empty field between two tabs, so click and down keep their
  // columns. The exit code is still 1, because c lacks two more states that cannot be derived.
  EXPECT_EQ(derived.out,
            "o/b_glyph@2x.bmp\tart/sub/b_1_UP@2x.png\t\tart/sub/b_3_CLICK@2x.png\t"
            "art/sub/b_4_DOWN@2x.png\n");
  EXPECT_EQ(FilesUnder(dir.Path()), files_before);
}

}  // namespace
}  // namespace glyphstrip::testkit
