// glyphstrip-cli compose --watch, driven by changing its sources and waiting
// (with a bound) for the line each composition prints.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/watch.h"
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

// A tool that deletes a folder of art and draws it again: the folder made
// anew is found through the folder above, and composed.
TEST_F(WatchCliTest, AFolderRemovedAndMadeAnewIsComposedAgain) {
  fs::create_directories(dir_ / "art");
  WriteFile((dir_ / "art/a.bmp").string(), Solid(0x010101));
  TCliProcess watch(dir_.Path(), {"compose", "-w", "-o", "s.bmp", "art/a.bmp"});
  ASSERT_EQ(watch.OutLine(), "composed s.bmp") << watch.RestErr();
  watch.Stop();
  fs::remove_all(dir_ / "art");
  watch.Continue();
  EXPECT_EQ(watch.ErrLine(), "glyphstrip-cli: cannot open file " + (dir_ / "art/a.bmp").string() +
                                 ": No such file or directory");
  watch.Stop();
  fs::create_directories(dir_ / "art");
  WriteFile((dir_ / "art/a.bmp").string(), Solid(0x020202));
  watch.Continue();
  ASSERT_EQ(watch.OutLine(), "composed s.bmp") << watch.RestErr();
  EXPECT_EQ(CellColour(dir_ / "s.bmp", 0), 0x020202u);
  watch.Signal(SIGINT);
  EXPECT_EQ(watch.Wait(), 0);
}

// Run from inside the art folder, with no files named: a tool that deletes
// the folder and draws it again leaves the watch's working folder a removed
// one. The folder made anew under the same name is the set's, and is
// composed, the strip saved there.
TEST_F(WatchCliTest, TheFolderItRunsInRemovedAndMadeAnewIsComposedAgain) {
  const fs::path art = dir_ / "art";
  fs::create_directories(art);
  for (const char* name : kSourceFileNames) WriteFile((art / name).string(), Solid(0x010101));
  TCliProcess watch(art, {"compose", "--watch"});
  ASSERT_EQ(watch.OutLine(), "composed emotion_glyph.bmp") << watch.RestErr();
  watch.Stop();
  fs::remove_all(art);
  fs::create_directories(art);
  for (const char* name : kSourceFileNames) WriteFile((art / name).string(), Solid(0x020202));
  watch.Continue();
  ASSERT_EQ(watch.OutLine(), "composed emotion_glyph.bmp") << watch.RestErr();
  EXPECT_EQ(CellColour(art / "emotion_glyph.bmp", 0), 0x020202u);
  watch.Signal(SIGINT);
  EXPECT_EQ(watch.Wait(), 0);
}

// Several settle periods: long enough for a change, or a loop, to show.
constexpr std::chrono::milliseconds kQuiet{6 * cli::kWatchSettleMs};

// Only a source's change composes: not the strip the watch saves beside the
// sources itself (a watch that took any file of the folder for one would
// compose for ever), not another file written there.
TEST_F(WatchCliTest, NothingButASourceComposes) {
  TCliProcess watch(dir_.Path(), {"compose", "--watch"});
  ASSERT_EQ(watch.OutLine(), "composed emotion_glyph.bmp") << watch.RestErr();
  EXPECT_EQ(watch.OutLine(kQuiet), std::nullopt);
  WriteFile((dir_ / "notes.txt").string(), Bytes(10, 'n'));
  Write("EMOTION_5_EXTRA.bmp", Solid(0x999999));
  fs::rename(dir_ / "notes.txt", dir_ / "notes.old");
  EXPECT_EQ(watch.OutLine(kQuiet), std::nullopt);
  EXPECT_EQ(watch.ErrLine(std::chrono::milliseconds(0)), std::nullopt);
  Write("EMOTION_2_DISABLE.bmp", Solid(0x222222));
  ASSERT_EQ(watch.OutLine(), "composed emotion_glyph.bmp") << watch.RestErr();
  EXPECT_EQ(CellColour(Strip(), 1), 0x222222u);
  EXPECT_EQ(watch.OutLine(kQuiet), std::nullopt);
  watch.Signal(SIGINT);
  EXPECT_EQ(watch.Wait(), 0);
  EXPECT_EQ(watch.RestOut(), "");
  EXPECT_EQ(watch.RestErr(), "");
}

// The strip of a composition, read whole from the FIFO it is saved into:
// up to the end of the writer's turn, within 30 s.
Bytes ReadStrip(int fifo) {
  Bytes strip;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    std::uint8_t buffer[65536];
    const ssize_t n = ::read(fifo, buffer, sizeof buffer);
    if (n > 0) {
      strip.insert(strip.end(), buffer, buffer + n);
      continue;
    }
    if (n == 0) {
      // No writer: the strip is whole, or not begun yet (poll would say
      // "hung up" at once, so this waits by pausing).
      if (!strip.empty()) return strip;
      ::usleep(1000);
      continue;
    }
    pollfd ready{fifo, POLLIN, 0};
    ::poll(&ready, 1, 10);
  }
  ADD_FAILURE() << "no whole strip came through the FIFO";
  return strip;
}

// A source written while a composition runs: its folder replaced while the
// save waits on a FIFO that is not read yet. That change is composed once
// more, with the new pixels, and then no more.
TEST_F(WatchCliTest, ASourceWrittenDuringACompositionIsComposedOnceMore) {
  fs::create_directories(dir_ / "art");
  // 300 × 200: a strip far larger than a pipe holds.
  const auto big = [](std::uint32_t rgb) { return Bmp24(300, 200, [=](int, int) { return rgb; }); };
  WriteFile((dir_ / "art/a.bmp").string(), big(0x010101));
  ASSERT_EQ(::mkfifo((dir_ / "s.bmp").c_str(), 0644), 0);
  const int fifo = ::open((dir_ / "s.bmp").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fifo, 0);
  TCliProcess watch(dir_.Path(), {"compose", "-w", "-o", "s.bmp", "art/a.bmp"});
  pollfd ready{fifo, POLLIN, 0};
  ASSERT_EQ(::poll(&ready, 1, 30000), 1) << watch.RestErr();
  fs::rename(dir_ / "art", dir_ / "old");
  fs::create_directories(dir_ / "art");
  WriteFile((dir_ / "art/a.bmp").string(), big(0x020202));
  const Bytes first = ReadStrip(fifo);
  ASSERT_EQ(watch.OutLine(), "composed s.bmp") << watch.RestErr();
  const Bytes second = ReadStrip(fifo);
  ASSERT_EQ(watch.OutLine(), "composed s.bmp") << watch.RestErr();
  ASSERT_GT(second.size(), 58u);
  EXPECT_EQ(U32At(second, 54) & 0xFFFFFF, 0x020202u);
  EXPECT_EQ(first.size(), second.size());
  EXPECT_EQ(watch.OutLine(kQuiet), std::nullopt);
  watch.Signal(SIGINT);
  EXPECT_EQ(watch.Wait(), 0);
  ::close(fifo);
}

// nohup: the hang-up it ignores stays ignored, and the watch goes on.
TEST_F(WatchCliTest, AnIgnoredHangUpStaysIgnored) {
  TCliProcess watch(dir_.Path(), {"compose", "--watch"}, kEnglish, {"nohup"});
  ASSERT_EQ(watch.OutLine(), "composed emotion_glyph.bmp") << watch.RestErr();
  watch.Signal(SIGHUP);
  Write("EMOTION_1_UP.bmp", Solid(0x777777));
  ASSERT_EQ(watch.OutLine(), "composed emotion_glyph.bmp") << watch.RestErr();
  EXPECT_EQ(CellColour(Strip(), 0), 0x777777u);
  watch.Signal(SIGINT);
  EXPECT_EQ(watch.Wait(), 0);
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
