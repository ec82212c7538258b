/*
 * Turns the argument list into one action with its settings, and supplies the help and version
 * texts. The parser gathers folders and the first unknown option in a single pass and judges them
 * only after the loop, so a later --help or --version still wins over an earlier mistake. Nothing
 * is printed here and the folder isn't looked up.
 */
#include "ui/command_line.h"

namespace glyphstrip {

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  TCommandLine line;
  std::vector<std::string> folders;
  std::string unknown;
  bool options_end = false;
  for (const std::string& argument : arguments) {
    // Only the first "--" is swallowed. After it everything is a folder name, even "--watch" or a
    // second "--".
    if (!options_end && argument == "--") {
      options_end = true;
    } else if (!options_end && (argument == "--help" || argument == "-h")) {
      line.action = TCommandLine::TAction::kHelp;
      return line;
    } else if (!options_end && argument == "--version") {
      line.action = TCommandLine::TAction::kVersion;
      return line;
    } else if (!options_end && argument == "--watch") {
      // Keeps scanning, so --watch may stand before or after the folder.
      line.watch = true;
    } else if (!options_end && argument.size() > 1 && argument[0] == '-') {
      // A lone "-" fails the size test and counts as a folder. The first unknown option is the one
      // reported.
      if (unknown.empty()) unknown = argument;
    } else {
      folders.push_back(argument);
    }
  }
  // An unknown option is reported ahead of a wrong folder count.
  if (!unknown.empty()) {
    line.error = "unknown option " + unknown;
  } else if (folders.size() > 1) {
    line.error = "one folder at most, got " + std::to_string(folders.size());
  } else if (folders.size() == 1 && folders[0].empty()) {
    line.error = "the folder name is empty";
  }
  if (!line.error.empty()) {
    // Returns before folder is set, though watch may already be true.
    line.action = TCommandLine::TAction::kUsageError;
    return line;
  }
  if (!folders.empty()) line.folder = folders[0];
  return line;
}

std::string HelpText() {
  return "usage: glyphstrip [--watch] [DIR]\n"
         "\n"
         "Opens the glyph strip window. Pressing \"Glyph 作成\" reads EMOTION_1_UP.bmp,\n"
         "EMOTION_2_DISABLE.bmp, EMOTION_3_CLICK.bmp and EMOTION_4_DOWN.bmp (each, when\n"
         "missing, from the .png or else the .svg of the same name) from the current\n"
         "directory and writes emotion_glyph.bmp there. On a screen of two device pixels\n"
         "a pixel or more, a set of @2x art beside them (EMOTION_1_UP@2x.png, ...) is\n"
         "previewed at device pixels and written to emotion_glyph@2x.bmp too.\n"
         "\n"
         "  DIR        work in DIR instead (a file means the folder that holds it);\n"
         "             dropping a folder, or files of one folder, on the window does\n"
         "             the same and presses the button\n"
         "  --watch    after the first press, press again whenever a source is saved\n"
         "  -h, --help print this help and exit\n"
         "  --version  print the version and exit\n"
         "\n"
         "Qt's own options work too, e.g. -style windows for the classic look.\n";
}

const char* VersionNumber() {
  return GLYPHSTRIP_VERSION;
}

std::string VersionText() {
  return std::string("glyphstrip ") + VersionNumber() + "\n";
}

}  // namespace glyphstrip
