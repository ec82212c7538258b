#include "cli/compose_command.h"

#include "composer/base/tstringlist.h"
#include "composer/compose.h"
#include "composer/image/tbitmap.h"

namespace glyphstrip::cli {

void RunCompose(const std::vector<std::string>& files, const std::string& output) {
  // The same objects and calls as the window's button, so that both write
  // the same bytes for the same sources.
  TStringList sources;
  if (files.empty()) {
    for (const char* name : kSourceFileNames) sources.Add(name);
  } else {
    for (const std::string& name : files) sources.Add(name);
  }
  TBitmap strip;
  ComposeGlyphStrip(sources, strip);
  strip.SaveToFile(output);
}

}  // namespace glyphstrip::cli
