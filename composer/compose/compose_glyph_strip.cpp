/*
 * Composes into the caller's bitmap and drops the report, so a failure shows only as an exception.
 */
#include "composer/compose/compose_glyph_strip.h"

#include "composer/compose/composition.h"

namespace glyphstrip {

void ComposeGlyphStrip(const TStringList& sources, TBitmap& strip) {
  TCompositionReport report;
  TComposition::ComposeInto(sources, strip, report);
}

}  // namespace glyphstrip
