// The composition as the design states its steps, kept as the oracle the
// product's composition is compared with pixel for pixel: one work bitmap
// for every source, LoadFromFile, the per-source alpha rule, SetSize from
// the first source, and one Canvas.CopyRect a cell.
#pragma once

#include <functional>
#include <string>

#include "composer/base/tstringlist.h"
#include "composer/bitmap/tbitmap.h"

namespace glyphstrip::testkit {

// Loads source `index` into the work bitmap.
using TSourceLoader = std::function<void(int index, TBitmap& work)>;

// Fills `strip` (empty) from `count` sources in cell order. The first load
// failure passes out unchanged.
void ComposeReference(int count, const TSourceLoader& load, TBitmap& strip);

// Source `name` into `work` as the reference loads a file: a PNG (by its
// signature) decoded whole and installed as LoadFromFile installs an image;
// an SVG (by its markup) drawn whole at its own size times `density`, the
// set's, and installed the same way; anything else by LoadFromFile.
void LoadReferenceSource(const std::string& name, TBitmap& work, int density = 1);

// The named files, each loaded by LoadReferenceSource.
void ComposeReference(const TStringList& sources, TBitmap& strip, int density = 1);

}  // namespace glyphstrip::testkit
