// Builds the glyph strip: the sources side by side in equal cells.
#pragma once

#include <functional>

#include "composer/base/tstringlist.h"
#include "composer/image/tbitmap.h"

namespace glyphstrip {

// The four state images, in cell order: up, disabled, clicked, down.
inline constexpr const char* kSourceFileNames[] = {"EMOTION_1_UP.bmp", "EMOTION_2_DISABLE.bmp",
                                                   "EMOTION_3_CLICK.bmp", "EMOTION_4_DOWN.bmp"};
inline constexpr const char* kGlyphFileName = "emotion_glyph.bmp";

// Fills `strip` (empty) from the files named in `sources`, in list order; the
// first load failure leaves unchanged. Memory refused anywhere is EOSError
// (ENOMEM), as for the bitmap's own operations.
void ComposeGlyphStrip(const TStringList& sources, TBitmap& strip);

// The same composition of `count` sources, each loaded into the work bitmap
// by `load(index, work)` in place of LoadFromFile; images held in memory
// (the fuzz harness) go through exactly the steps that files do.
using TSourceLoader = std::function<void(int index, TBitmap& work)>;
void ComposeGlyphStrip(int count, const TSourceLoader& load, TBitmap& strip);

}  // namespace glyphstrip
