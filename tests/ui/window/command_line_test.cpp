// `glyphstrip [--watch] [DIR]`: which arguments open which folder, watch it,
// ask for help or the version, or are refused.
#include <gtest/gtest.h>

#include "ui/command_line.h"

namespace glyphstrip {
namespace {

using TAction = TCommandLine::TAction;

// Each row is parsed on its own and judged by the same four expectations. Reading the rows
// together gives the rules: help beats an unknown option wherever it stands, and after "--" a word
// is a folder name even if it looks like an option.
TEST(CommandLineTest, ArgumentsToActions) {
  struct Row {
    const char* name;
    std::vector<std::string> arguments;
    TAction action;
    std::optional<std::string> folder;
    // A row that leaves this out expects false, so {"--", "--watch"} checks both that the folder
    // is "--watch" and that watching stays off.
    bool watch = false;
  };
  const std::vector<Row> rows = {
      {"nothing: the current directory", {}, TAction::kOpen, std::nullopt},
      {"a folder", {"/some/where"}, TAction::kOpen, "/some/where"},
      {"the file manager's %f with blanks", {"/a b/c d"}, TAction::kOpen, "/a b/c d"},
      {"help", {"--help"}, TAction::kHelp, std::nullopt},
      {"short help", {"-h"}, TAction::kHelp, std::nullopt},
      {"version", {"--version"}, TAction::kVersion, std::nullopt},
      {"help after a folder", {"/x", "--help"}, TAction::kHelp, std::nullopt},
      {"help wins over an unknown option",
       {"-style", "windows", "--help"},
       TAction::kHelp,
       std::nullopt},
      {"a folder named like an option after --", {"--", "--help"}, TAction::kOpen, "--help"},
      {"a lone dash is a name", {"-"}, TAction::kOpen, "-"},
      {"an unknown option", {"--bogus"}, TAction::kUsageError, std::nullopt},
      {"two folders", {"/a", "/b"}, TAction::kUsageError, std::nullopt},
      {"an empty name", {""}, TAction::kUsageError, std::nullopt},
      {"watch here", {"--watch"}, TAction::kOpen, std::nullopt, true},
      {"watch a folder", {"/a", "--watch"}, TAction::kOpen, "/a", true},
      {"a folder named --watch after --", {"--", "--watch"}, TAction::kOpen, "--watch"},
      {"watch and two folders", {"--watch", "/a", "/b"}, TAction::kUsageError, std::nullopt, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TCommandLine line = ParseCommandLine(row.arguments);
    EXPECT_EQ(line.action, row.action);
    EXPECT_EQ(line.folder, row.folder);
    // The flag is compared for opening rows alone; the true in the refused row with two folders is
    // not tested.
    if (row.action == TAction::kOpen) EXPECT_EQ(line.watch, row.watch);
    // Error text must be present exactly when the arguments are refused: "--bogus" makes both
    // sides false, "--help" makes both true.
    EXPECT_EQ(line.error.empty(), row.action != TAction::kUsageError) << line.error;
  }
}

TEST(CommandLineTest, VersionIsTheProjectsAndHelpNamesTheFolderArgument) {
  EXPECT_EQ(VersionText(), std::string("glyphstrip ") + VersionNumber() + "\n");
  // The comparison above would also hold for an empty number, as "glyphstrip \n" on both sides, so
  // this rules that out.
  EXPECT_STRNE(VersionNumber(), "");
  EXPECT_NE(HelpText().find("usage: glyphstrip [--watch] [DIR]"), std::string::npos);
  // The blanks around the option matter: the usage line has "[--watch]", which cannot match, so
  // the option needs a line of its own.
  EXPECT_NE(HelpText().find("  --watch "), std::string::npos);
}

}  // namespace
}  // namespace glyphstrip
