// Builds the glyph strip a bitmap holds: the window's composition.
#pragma once

#include "composer/base/tstringlist.h"
#include "composer/bitmap/tbitmap.h"
#include "composer/compose/source_names.h"

namespace glyphstrip {

// Fills `strip` (empty) from the files named in `sources`, in list order:
// the composition of composer/compose/composition.h, held whole in the
// bitmap. The first failure passes out; memory refused anywhere is EOSError
// (ENOMEM), as for the bitmap's own operations.
void ComposeGlyphStrip(const TStringList& sources, TBitmap& strip);

}  // namespace glyphstrip
