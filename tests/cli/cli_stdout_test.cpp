// glyphstrip-cli compose -o -: the strip on standard output.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "composer/compose/compose_glyph_strip.h"
#include "testing/bmp_builder.h"
#include "testing/source_images.h"
#include "tests/cli/cli_runner.h"

namespace glyphstrip::testkit {
namespace {

namespace fs = std::filesystem;

// Runs compose on four sources and checks where the strip ends up: a file, standard output or
// nowhere. Each test fills its own scratch directory, starts the program through RunCli, then
// compares exit code, streams and files. The file run serves as the expected value for the
// standard output run, so strip bytes are never spelled out here.
TEST(StdoutCliTest, StandardOutputHoldsTheBytesTheFileWould) {
  struct Row {
    const char* name;
    std::array<TSourceKind, 4> kinds;
    bool empty_first;
  };
  const std::vector<Row> rows = {
      {"32-bit with alpha",
       {TSourceKind::kAlpha32, TSourceKind::kAlpha32, TSourceKind::kAlpha32, TSourceKind::kAlpha32},
       false},
      {"every depth",
       {TSourceKind::kRgb24, TSourceKind::kPalette8, TSourceKind::kRle8, TSourceKind::kMasked32},
       false},
      {"empty first source",
       {TSourceKind::kRgb24, TSourceKind::kRgb24, TSourceKind::kRgb24, TSourceKind::kRgb24},
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TScratchDir dir;
    WriteSources(dir.Path().string(), 9, row.kinds);
    // Overwrites the first source after WriteSources made it, leaving a zero-byte file; both runs
    // below must still exit with 0.
    if (row.empty_first) WriteFile((dir / "EMOTION_1_UP.bmp").string(), {});
    // A second directory keeps the redirected strip out of the one the program works in.
    TScratchDir out;

    const TCliResult to_file = RunCli(dir.Path(), {"compose"});
    ASSERT_EQ(to_file.exit_code, 0) << to_file.err;
    const TCliResult to_stdout =
        RunCli(dir.Path(), {"compose", "-o", "-"}, {.stdout_file = out / "strip"});
    ASSERT_EQ(to_stdout.exit_code, 0) << to_stdout.err;
    EXPECT_EQ(ReadFile((out / "strip").string()), ReadFile((dir / "emotion_glyph.bmp").string()));
    // Messages must match too, so nothing about the strip's destination may show on standard
    // error.
    EXPECT_EQ(to_stdout.err, to_file.err);
    EXPECT_FALSE(fs::exists(dir / "-"));
  }
}

TEST(StdoutCliTest, ATerminalIsRefusedAndADashInAPathIsAFile) {
  TScratchDir dir;
  WriteSources(
      dir.Path().string(), 2,
      {TSourceKind::kRgb24, TSourceKind::kRgb24, TSourceKind::kRgb24, TSourceKind::kRgb24});
  const TCliResult terminal =
      RunCli(dir.Path(), {"compose", "-q", "-o", "-"}, {.stdout_terminal = true});
  // Refusal ends with 2, and the checks below show that no file was written in place of the strip.
  EXPECT_EQ(terminal.exit_code, 2);
  EXPECT_EQ(terminal.out, "");
  EXPECT_EQ(terminal.err,
            "glyphstrip-cli: -o -: standard output is a terminal; redirect it to a file or a "
            "pipe, or name a file with -o\n"
            "Try 'glyphstrip-cli compose --help' for more information.\n");
  EXPECT_FALSE(fs::exists(dir / "-"));
  EXPECT_FALSE(fs::exists(dir / "emotion_glyph.bmp"));

  // Names the same directory entry found absent above, so a regular file there can only come from
  // this run.
  const TCliResult dash = RunCli(dir.Path(), {"compose", "-q", "-o", "./-"});
  EXPECT_EQ(dash.exit_code, 0) << dash.err;
  EXPECT_EQ(dash.out, "");
  EXPECT_TRUE(fs::is_regular_file(dir / "-"));
}

}  // namespace
}  // namespace glyphstrip::testkit
