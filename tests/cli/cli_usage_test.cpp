// Command-line misuse, help and version.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/bmp_builder.h"
#include "tests/cli/cli_runner.h"

namespace glyphstrip::testkit {
namespace {

TEST(CliUsageTest, MisuseExitsTwoWithAMessageAndNoOutputFile) {
  const std::vector<std::vector<std::string>> rows = {
      {},       {"frobnicate"},     {"compose", "--bogus"},        {"compose", "-o"},
      {"info"}, {"info", "--json"}, {"info", "--pretty", "a.bmp"},
  };
  for (const auto& args : rows) {
    SCOPED_TRACE(::testing::PrintToString(args));
    TScratchDir dir;
    const TCliResult result = RunCli(dir.Path(), args);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err, "");
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
  }
}

TEST(CliUsageTest, ASourceNamedLikeASubcommandIsASource) {
  TScratchDir dir;
  const TCliResult result = RunCli(dir.Path(), {"compose", "info"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err,
            "ファイル " + (dir / "info").string() + " は開けません。 No such file or directory \n");
}

TEST(CliUsageTest, VersionAndHelpExitZero) {
  TScratchDir dir;
  const TCliResult version = RunCli(dir.Path(), {"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "glyphstrip-cli " GLYPHSTRIP_VERSION "\n");

  const TCliResult help = RunCli(dir.Path(), {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("compose"), std::string::npos);
  EXPECT_NE(help.out.find("info"), std::string::npos);

  const TCliResult compose_help = RunCli(dir.Path(), {"compose", "--help"});
  EXPECT_EQ(compose_help.exit_code, 0);
  EXPECT_NE(compose_help.out.find("--output"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(CliUsageTest, AFailingStandardOutputIsAWriteError) {
  TScratchDir dir;
  WriteFile((dir / "a.bmp").string(), Bmp24(1, 1, [](int, int) { return 0u; }));
  const std::vector<std::vector<std::string>> rows = {
      {"info", "a.bmp"}, {"info", "--json", "a.bmp"}, {"--version"}, {"--help"}};
  for (const auto& args : rows) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const TCliResult result = RunCli(dir.Path(), args, "/dev/full");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "ストリームへの書き込みエラー.\n");
  }
}

}  // namespace
}  // namespace glyphstrip::testkit
