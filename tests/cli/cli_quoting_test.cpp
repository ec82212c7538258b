// Names that hold a control character, in every command's messages: quoted,
// so that a name cannot forge a line of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/bmp_builder.h"
#include "tests/cli/cli_runner.h"

namespace glyphstrip::testkit {
namespace {

// Covers a success on standard output and failures on standard error, with names taken from the
// arguments and from full paths. No locale is passed and RunCli drops the inherited one, so
// English messages are expected.
TEST(QuotingCliTest, EveryCommandQuotesANameWithAControlCharacter) {
  TScratchDir dir;
  const std::string root = dir.Path().string();
  WriteFile((dir / "ok\ty.bmp").string(), Bmp24(2, 1, [](int, int) { return 0u; }));
  WriteFile((dir / "bad\nz.bmp").string(), Bytes(60, 'X'));
  struct Row {
    std::vector<std::string> args;
    int exit_code;
    std::string out;
    std::string err;
  };
  // The quoting follows the shell's: plain parts stand in single quotes and the control character
  // in $'...', so ok, tab, y.bmp becomes 'ok'$'\t''y.bmp'. A path is quoted as a whole, from its
  // root on. The --watch row fails on the folder, so the message names that and not a.bmp.
  const std::vector<Row> rows = {
      {{"info", "ok\ty.bmp"},
       0,
       "'ok'$'\\t''y.bmp': 2x1 pf24bit 24 bpp, compression 0, header 40, bottom-up, 0 colours "
       "used\n",
       ""},
      {{"info", "gone\n.bmp"},
       1,
       "",
       "glyphstrip-cli: cannot open file '" + root +
           "/gone'$'\\n''.bmp': No such file or "
           "directory\n"},
      {{"compose", "-o", "s.bmp", "bad\nz.bmp"},
       1,
       "",
       "glyphstrip-cli: 'bad'$'\\n''z.bmp': not a valid bitmap image\n"},
      {{"compose", "--watch", "-o", "s.bmp", "no\nfolder/a.bmp"},
       1,
       "",
       "glyphstrip-cli: cannot open file '" + root +
           "/no'$'\\n''folder': No such file or "
           "directory\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    const TCliResult result = RunCli(dir.Path(), row.args);
    EXPECT_EQ(result.exit_code, row.exit_code);
    EXPECT_EQ(result.out, row.out);
    EXPECT_EQ(result.err, row.err);
  }
}

}  // namespace
}  // namespace glyphstrip::testkit
