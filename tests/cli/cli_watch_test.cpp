// glyphstrip-cli compose --watch, driven by changing its sources and waiting
// (with a bound) for the line each composition prints.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "composer/compose/compose_glyph_strip.h"
#include "testing/bmp_builder.h"
#include "tests/cli/cli_runner.h"

namespace glyphstrip::testkit {
namespace {

namespace fs = std::filesystem;

Bytes Solid(std::uint32_t rgb) {
  return Bmp24(2, 2, [=](int, int) { return rgb; });
}

// The colour of cell `cell`'s top-left pixel in a 2 × 2-cell strip file.
std::uint32_t CellColour(const fs::path& strip, int cell) {
  const Bytes file = ReadFile(strip.string());
  const std::uint32_t width = U32At(file, 18);
  const std::size_t top_row = U32At(file, 22) - 1;
  return U32At(file, 54 + (top_row * width + static_cast<std::size_t>(cell) * 2) * 4) & 0xFFFFFF;
}

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class WatchCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kSourceFileNames) Write(name, Solid(0x111111));
  }
  void Write(const std::string& name, const Bytes& bytes) const {
    WriteFile((dir_ / name).string(), bytes);
  }
  fs::path Strip() const { return dir_ / "emotion_glyph.bmp"; }

  TScratchDir dir_;
};

TEST_F(WatchCliTest, EachChangeIsComposedOnceAndFailuresDoNotEndTheWatch) {
  TCliProcess watch(dir_.Path(), {"compose", "--watch"});
  ASSERT_EQ(watch.OutLine(), "composed emotion_glyph.bmp") << watch.RestErr();
  EXPECT_EQ(CellColour(Strip(), 0), 0x111111u);

  // Written in place, replaced by a rename, removed and made anew: while the
  // watch is stopped, so that it finds the whole burst at once.
  watch.Stop();
  Write("EMOTION_1_UP.bmp", Solid(0x222222));
  Write("new.tmp", Solid(0x333333));
  fs::rename(dir_ / "new.tmp", dir_ / "EMOTION_2_DISABLE.bmp");
  fs::remove(dir_ / "EMOTION_3_CLICK.bmp");
  Write("EMOTION_3_CLICK.bmp", Solid(0x444444));
  watch.Continue();
  ASSERT_EQ(watch.OutLine(), "composed emotion_glyph.bmp") << watch.RestErr();
  EXPECT_EQ(CellColour(Strip(), 0), 0x222222u);
  EXPECT_EQ(CellColour(Strip(), 1), 0x333333u);
  EXPECT_EQ(CellColour(Strip(), 2), 0x444444u);

  fs::remove(dir_ / "EMOTION_4_DOWN.bmp");
  EXPECT_EQ(watch.ErrLine(), "glyphstrip-cli: cannot open file " +
                                 (dir_ / "EMOTION_4_DOWN.bmp").string() +
                                 ": No such file or directory");
  // Created, then written: one change, however long the writing takes.
  watch.Stop();
  Write("EMOTION_4_DOWN.bmp", Bytes(60, 'X'));
  watch.Continue();
  EXPECT_EQ(watch.ErrLine(), "glyphstrip-cli: EMOTION_4_DOWN.bmp: not a valid bitmap image");
  EXPECT_EQ(CellColour(Strip(), 3), 0x111111u);  // the failures kept the last strip

  Write("EMOTION_4_DOWN.bmp", Solid(0x555555));
  ASSERT_EQ(watch.OutLine(), "composed emotion_glyph.bmp") << watch.RestErr();
  EXPECT_EQ(CellColour(Strip(), 3), 0x555555u);

  // The strip the watch writes itself is no change of a source; a loop
  // would have left lines behind.
  watch.Signal(SIGINT);
  EXPECT_EQ(watch.Wait(), 0);
  EXPECT_EQ(watch.RestOut(), "");
  EXPECT_EQ(watch.RestErr(), "");
  EXPECT_EQ(
      Names(dir_.Path()),
      (std::vector<std::string>{"EMOTION_1_UP.bmp", "EMOTION_2_DISABLE.bmp", "EMOTION_3_CLICK.bmp",
                                "EMOTION_4_DOWN.bmp", "emotion_glyph.bmp"}));
}

TEST_F(WatchCliTest, NamedSourcesInOtherFoldersAreWatchedThere) {
  fs::create_directories(dir_ / "art/up");
  fs::create_directories(dir_ / "out");
  WriteFile((dir_ / "art/up/a.bmp").string(), Solid(0x010101));
  WriteFile((dir_ / "art/b.bmp").string(), Solid(0x020202));
  TCliProcess watch(dir_.Path(), {"compose", "-w", "-o", "out/s.bmp", "art/up/a.bmp", "art/b.bmp"});
  ASSERT_EQ(watch.OutLine(), "composed out/s.bmp") << watch.RestErr();
  WriteFile((dir_ / "art/b.bmp").string(), Solid(0x030303));
  ASSERT_EQ(watch.OutLine(), "composed out/s.bmp") << watch.RestErr();
  EXPECT_EQ(CellColour(dir_ / "out/s.bmp", 1), 0x030303u);
  watch.Signal(SIGINT);
  EXPECT_EQ(watch.Wait(), 0);
}

// A source that is a link is written where the link leads.
TEST_F(WatchCliTest, ASourceThatIsALinkIsWatchedWhereItLeads) {
  fs::create_directories(dir_ / "assets");
  fs::create_directories(dir_ / "set");
  WriteFile((dir_ / "assets/a.bmp").string(), Solid(0x010101));
  fs::create_symlink("../assets/a.bmp", dir_ / "set/a.bmp");
  TCliProcess watch(dir_.Path(), {"compose", "-w", "-o", "s.bmp", "set/a.bmp"});
  ASSERT_EQ(watch.OutLine(), "composed s.bmp") << watch.RestErr();
  WriteFile((dir_ / "assets/a.bmp").string(), Solid(0x020202));
  ASSERT_EQ(watch.OutLine(), "composed s.bmp") << watch.RestErr();
  EXPECT_EQ(CellColour(dir_ / "s.bmp", 0), 0x020202u);
  watch.Signal(SIGINT);
  EXPECT_EQ(watch.Wait(), 0);
}

// A tool that replaces a whole folder of art: the folder made anew is
// watched as the old one was.
TEST_F(WatchCliTest, AFolderMovedAwayAndMadeAnewIsWatchedAgain) {
  fs::create_directories(dir_ / "art");
  WriteFile((dir_ / "art/a.bmp").string(), Solid(0x010101));
  TCliProcess watch(dir_.Path(), {"compose", "-w", "-o", "s.bmp", "art/a.bmp"});
  ASSERT_EQ(watch.OutLine(), "composed s.bmp") << watch.RestErr();
  watch.Stop();
  fs::rename(dir_ / "art", dir_ / "old");
  fs::create_directories(dir_ / "art");
  WriteFile((dir_ / "art/a.bmp").string(), Solid(0x020202));
  watch.Continue();
  ASSERT_EQ(watch.OutLine(), "composed s.bmp") << watch.RestErr();
  EXPECT_EQ(CellColour(dir_ / "s.bmp", 0), 0x020202u);
  WriteFile((dir_ / "art/a.bmp").string(), Solid(0x030303));
  ASSERT_EQ(watch.OutLine(), "composed s.bmp") << watch.RestErr();
  EXPECT_EQ(CellColour(dir_ / "s.bmp", 0), 0x030303u);
  watch.Signal(SIGINT);
  EXPECT_EQ(watch.Wait(), 0);
}

TEST_F(WatchCliTest, InterruptTerminateAndHangUpEachEndTheWatchWithSuccess) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    TCliProcess watch(dir_.Path(), {"compose", "--watch", "-q"}, kJapanese);
    ASSERT_EQ(watch.OutLine(), "composed emotion_glyph.bmp") << watch.RestErr();
    watch.Signal(signal);
    EXPECT_EQ(watch.Wait(), 0);
    EXPECT_EQ(watch.RestErr(), "");
  }
}

TEST_F(WatchCliTest, AFolderThatCannotBeWatchedEndsAtOnce) {
  const TCliResult result = RunCli(dir_.Path(), {"compose", "--watch", "gone/a.bmp"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "glyphstrip-cli: cannot open file " + (dir_ / "gone").string() +
                            ": No such file or directory\n");
}

}  // namespace
}  // namespace glyphstrip::testkit
