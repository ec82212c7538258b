#include "cli/compose_command.h"

#include "cli/png_sources.h"

#include "composer/base/tstringlist.h"
#include "composer/compose.h"
#include "composer/image/tbitmap.h"

namespace glyphstrip::cli {

void RunCompose(const std::vector<std::string>& files, const std::string& output,
                TStripFormat format) {
  // The same objects and calls as the window's button, so that both write
  // the same bytes for the same sources.
  TStringList sources;
  if (files.empty()) {
    for (const char* name : kSourceFileNames) sources.Add(name);
  } else {
    for (const std::string& name : files) sources.Add(name);
  }
  TBitmap strip;
  // PNG sources go through the work bitmap as the bitmaps they decode to;
  // BMP-only compositions keep the path that reads rows from the files.
  std::vector<std::string> names;
  for (int i = 0; i < sources.Count(); ++i) names.push_back(sources[i]);
  if (AnyPngSource(names)) {
    ComposeSourceFiles(names, strip);
  } else {
    ComposeGlyphStrip(sources, strip);
  }
  SaveStrip(strip, output, format);
}

}  // namespace glyphstrip::cli
