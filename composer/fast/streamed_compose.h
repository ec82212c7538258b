// The composition of files with each source's rows read straight from its
// file into its cell, converted and premultiplied on the way: no source is
// held whole (an RLE source, which only decodes from its start, excepted),
// and the strip is made without the white fill that every copy overwrites.
//
// It must make the strip that ComposeGlyphStrip(count, load, strip) makes
// when `load` is LoadFromFile of each name, byte for byte, and raise the
// same failure at the same source. What proves it: streamed_compose_test
// compares the two pixel by pixel on cases of every source kind, size and
// failure; the fuzz harness compares them on every input it makes; and the
// identity test holds digests the plain composer wrote.
//
// A failure leaves the strip as the failing source found it: sized, with its
// alpha mode, the cells before that source complete and the others zero
// (transparent black) where the plain form leaves them white. A strip whose
// composition failed is only ever discarded (Button1Click frees it), so no
// work is spent on it.
#pragma once

#include "composer/base/tstringlist.h"
#include "composer/image/tbitmap.h"

namespace glyphstrip {

void ComposeGlyphStripStreamed(const TStringList& sources, TBitmap& strip);

}  // namespace glyphstrip
