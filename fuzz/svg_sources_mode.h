// The harness's SVG mode: inputs whose image A or B is an SVG document (by
// its markup, gzip-compressed or not) are composed from SVG (and PNG and
// BMP) sources as glyphstrip-cli composes them, against the reference steps
// with each later SVG loaded as drawn at its cell's size, and the strip is
// written as BMP and PNG from the composition's rows.
#pragma once

#include "fuzz/png_sources_mode.h"

namespace glyphstrip {

// As FuzzPngSources, for inputs holding an SVG document; false, doing
// nothing, when neither image is one.
bool FuzzSvgSources(TFuzzBytes a, TFuzzBytes b, int count, unsigned from_b, bool from_files,
                    const TPngModeHooks& hooks);

}  // namespace glyphstrip
