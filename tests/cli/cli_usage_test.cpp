// Command-line misuse, help and version.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/bmp_builder.h"
#include "tests/cli/cli_runner.h"

namespace glyphstrip::testkit {
namespace {

// Runs the command as a process with faulty, unusual or purely informative arguments and checks
// what the user gets back: exit code, standard output and messages. Most tests keep a table of
// rows and pass each to RunCli in a scratch directory, with a trace that names the failing row.
// Exit code 2 stands for a command line that is refused before any work, 1 for a run that failed,
// and 0 for success. Where it matters, the environment picks the language of the messages, and the
// directory is checked for files that should not be there.
TEST(CliUsageTest, MisuseExitsTwoWithAMessageAndNoOutputFile) {
  // The rows run in an empty directory, where an accepted command would fail for want of sources
  // with exit code 1. A 2 therefore shows that the arguments themselves were refused.
  const std::vector<std::vector<std::string>> rows = {
      {},
      {"frobnicate"},
      {"compose", "--bogus"},
      {"compose", "-o"},
      {"info"},
      {"info", "--json"},
      {"info", "--pretty", "a.bmp"},
      {"tree"},
      {"tree", "-j"},
      {"tree", "-j", "0", "."},
      {"tree", "--format", "gif", "."},
      {"compose", "--format", "gif"},
      {"compose", "--watch", "-o", "-"},
      {"compose", "-o", "strip.gif"},
      {"compose", "--states", "{name}_a,{name}_b"},
      {"tree", "--strip-name", "glyph", "."},
      {"tree", "--out"},
  };
  for (const auto& args : rows) {
    SCOPED_TRACE(::testing::PrintToString(args));
    TScratchDir dir;
    const TCliResult result = RunCli(dir.Path(), args);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err, "");
    // A refused command must not have created its output, not even as an empty file.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
  }
}

TEST(CliUsageTest, MisuseIsSaidInTheUsersWordsWithWhereTheHelpIs) {
  struct Row {
    std::vector<std::string> args;
    std::string text;
    // Empty when no valid command was named; the hint then points to the general help.
    std::string help;  // the command whose help is pointed to
  };
  // "./a.bmp" and "a.bmp" must be seen as one file although they are spelled differently and
  // neither exists. "2x" is refused because the whole text has to be a number, not just its
  // beginning.
  const std::vector<Row> rows = {
      {{}, "no command given: name one of compose, tree or info", ""},
      {{"frobnicate"}, "unknown command 'frobnicate': the commands are compose, tree and info", ""},
      {{"-x"}, "unknown option '-x'; the commands are compose, tree and info", ""},
      {{"compose", "--bogus"}, "unknown option '--bogus'", "compose"},
      {{"compose", "-o"}, "--output needs a value", "compose"},
      {{"compose", "--watch", "-o", "-"},
       "--watch writes its strip again and again; name a file with -o, not -",
       "compose"},
      {{"compose", "--watch", "-o", "./a.bmp", "b.bmp", "a.bmp"},
       "--watch: the strip ./a.bmp is one of the sources; name another file with -o",
       "compose"},
      {{"info"}, "info needs at least one FILE", "info"},
      {{"tree"}, "tree needs at least one DIR", "tree"},
      {{"tree", "-j", "0", "."},
       "--jobs: '0' is not a number of workers (a whole number, 1 or more)",
       "tree"},
      {{"tree", "-j", "2x", "."},
       "--jobs: '2x' is not a number of workers (a whole number, 1 or more)",
       "tree"},
      {{"tree", "--format", "gif", "."},
       "--format: 'gif' is not a strip format (bmp or png)",
       "tree"},
      {{"compose", "--format", "gif"},
       "--format: 'gif' is not a strip format (bmp or png)",
       "compose"},
      {{"tree", "--states", "{name},{name}_d,{name}_p,{name}", "."},
       "--states: the state pattern '{name}' is given twice",
       "tree"},
      {{"compose", "--strip-name", "{name}/x"},
       "--strip-name: '{name}/x' holds a '/': the strip is named within its folder",
       "compose"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    TScratchDir dir;
    const TCliResult result = RunCli(dir.Path(), row.args);
    EXPECT_EQ(result.exit_code, 2);
    // Gives "glyphstrip-cli tree" for a row about tree, and the bare program name when there is no
    // command.
    const std::string help = row.help.empty() ? "glyphstrip-cli" : "glyphstrip-cli " + row.help;
    // Compares the whole text, so an extra line or a second message fails as well.
    EXPECT_EQ(result.err, "glyphstrip-cli: " + row.text + "\nTry '" + help +
                              " --help' for more information.\n");
  }
}

// Every save in progress is found by an ending signal however many run at
// once, so the number of workers has no upper bound of its own.
TEST(CliUsageTest, AnyNumberOfWorkersIsTaken) {
  TScratchDir dir;
  for (const char* name : {"a_1_UP.bmp", "a_2_DISABLE.bmp", "a_3_CLICK.bmp", "a_4_DOWN.bmp"}) {
    WriteFile((dir / name).string(), Bmp24(1, 1, [](int, int) { return 0u; }));
  }
  // One set for 100000 workers: far more workers than work must not make the run fail.
  const TCliResult result = RunCli(dir.Path(), {"tree", "-j", "100000", "."});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "1 composed, 0 up to date, 0 failed\n");
}

// The save follows a link at the strip's name: watching, it would write the
// source it watches, and compose again without end.
TEST(CliUsageTest, WatchRefusesAStripThatLinksToASource) {
  TScratchDir dir;
  // Kept in memory to show at the end that the source was not written.
  const Bytes source = Bmp24(4, 3, [](int x, int y) { return static_cast<std::uint32_t>(x + y); });
  WriteFile((dir / "a.bmp").string(), source);
  // The target is relative to the link's own folder, so out.bmp leads to a.bmp beside it.
  std::filesystem::create_symlink("a.bmp", dir / "out.bmp");
  // The two names differ, so comparing text is not enough; the link has to be resolved. If the
  // command were accepted, it would go on watching and not return.
  const TCliResult result = RunCli(dir.Path(), {"compose", "--watch", "-o", "out.bmp", "a.bmp"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_NE(result.err.find("--watch: the strip out.bmp is one of the sources"), std::string::npos)
      << result.err;
  EXPECT_EQ(ReadFile((dir / "a.bmp").string()), source);
}

TEST(CliUsageTest, TheLocaleVariablesChooseTheLanguageInTheirOrder) {
  struct Row {
    std::vector<std::string> environment;
    bool japanese;
  };
  // LC_ALL outranks LC_MESSAGES, which outranks LANG, and the first one set decides. In the third
  // row LC_ALL=C gives English although both others ask for Japanese; with none set, the result is
  // English too.
  const std::vector<Row> rows = {
      {{"LANG=ja_JP.UTF-8"}, true},
      {{"LC_MESSAGES=ja_JP.UTF-8", "LANG=C"}, true},
      {{"LC_ALL=C", "LC_MESSAGES=ja_JP.UTF-8", "LANG=ja_JP.UTF-8"}, false},
      {{"LC_ALL=ja_JP.UTF-8", "LANG=C"}, true},
      {{}, false},
  };
  TScratchDir dir;
  // A file that is no bitmap gives a message in either language, which serves to tell which one
  // was chosen.
  WriteFile((dir / "bad.bmp").string(), Bytes(60, 'X'));
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.environment));
    const TCliResult result =
        RunCli(dir.Path(), {"compose", "bad.bmp"}, {.environment = row.environment});
    EXPECT_EQ(result.err, row.japanese
                              ? "glyphstrip-cli: bad.bmp: ビットマップイメージが不正です.\n"
                              : "glyphstrip-cli: bad.bmp: not a valid bitmap image\n");
  }
}

TEST(CliUsageTest, ASourceNamedLikeASubcommandIsASource) {
  TScratchDir dir;
  // No file called info exists, so the complaint about opening it, with exit code 1, shows that
  // the word was taken as a source and not as a command.
  const TCliResult result = RunCli(dir.Path(), {"compose", "info"}, {.environment = kJapanese});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "glyphstrip-cli: ファイル " + (dir / "info").string() +
                            " は開けません。 No such file or directory \n");
}

TEST(CliUsageTest, VersionAndHelpExitZero) {
  TScratchDir dir;
  const TCliResult version = RunCli(dir.Path(), {"--version"});
  EXPECT_EQ(version.exit_code, 0);
  // The version is a string literal joined to its neighbours when the test is compiled, so the
  // test and the program must be built with the same value.
  EXPECT_EQ(version.out, "glyphstrip-cli " GLYPHSTRIP_VERSION "\n");

  const TCliResult help = RunCli(dir.Path(), {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  // Looks for the command names alone, which leaves the wording of the help free to change.
  EXPECT_NE(help.out.find("compose"), std::string::npos);
  EXPECT_NE(help.out.find("info"), std::string::npos);

  const TCliResult compose_help = RunCli(dir.Path(), {"compose", "--help"});
  EXPECT_EQ(compose_help.exit_code, 0);
  EXPECT_NE(compose_help.out.find("--output"), std::string::npos);
  // Asking for help on compose must not start composing.
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(CliUsageTest, AFailingStandardOutputIsAWriteError) {
  TScratchDir dir;
  WriteFile((dir / "a.bmp").string(), Bmp24(1, 1, [](int, int) { return 0u; }));
  // Commands whose whole result goes to standard output, so a failed write there means the user
  // got nothing usable.
  const std::vector<std::vector<std::string>> rows = {
      {"info", "a.bmp"}, {"info", "--json", "a.bmp"}, {"--version"}, {"--help"}};
  for (const auto& args : rows) {
    SCOPED_TRACE(::testing::PrintToString(args));
    // Writing to Linux's /dev/full fails as on a full disk. Buffered output may seem to succeed
    // until it is flushed, so the program has to check the flush before it settles its exit code.
    const TCliResult japanese =
        RunCli(dir.Path(), args, {.environment = kJapanese, .stdout_file = "/dev/full"});
    EXPECT_EQ(japanese.exit_code, 1);
    EXPECT_EQ(japanese.err, "glyphstrip-cli: ストリームへの書き込みエラー.\n");
    const TCliResult english = RunCli(dir.Path(), args, {.stdout_file = "/dev/full"});
    EXPECT_EQ(english.exit_code, 1);
    EXPECT_EQ(english.err, "glyphstrip-cli: write error: not everything could be written\n");
  }
}

}  // namespace
}  // namespace glyphstrip::testkit
