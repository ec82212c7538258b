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

// The composition: fills `strip` (empty) from `count` sources in cell order,
// source i loaded into one work bitmap by `load(i, work)` (LoadFromFile of
// name i for files), the per-source alpha rule applied, the strip sized from
// the first, each source copied whole into its cell by Canvas.CopyRect. The
// first load failure passes out unchanged. Sources that are not BMP files on
// disk (images in memory, other formats) are composed through this. Memory
// refused anywhere is EOSError (ENOMEM), as for the bitmap's own operations.
using TSourceLoader = std::function<void(int index, TBitmap& work)>;
void ComposeGlyphStrip(int count, const TSourceLoader& load, TBitmap& strip);

// The composition of the files named in `sources`, in list order: the same
// strip and failures as the loader form with LoadFromFile, made by its
// streamed form (composer/fast/streamed_compose.h).
void ComposeGlyphStrip(const TStringList& sources, TBitmap& strip);

}  // namespace glyphstrip
