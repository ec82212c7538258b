// Composes the strip from the four sources in the current directory exactly
// as the window's button does; stands in for glyphstrip-cli when that is not
// part of the build.
#include <cstdio>
#include <exception>

#include "composer/base/string_table.h"
#include "composer/compose/compose_glyph_strip.h"

int main() {
  using namespace glyphstrip;
  try {
    TStringList sources;
    for (const char* name : kSourceFileNames) sources.Add(name);
    TBitmap strip;
    ComposeGlyphStrip(sources, strip);
    strip.SaveToFile(kGlyphFileName);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", DisplayText(e.what()).c_str());
    return 1;
  }
}
