// The checks the PNG and SVG modes share: two compositions that must agree,
// and the files the composition writes from its rows against those the strip
// in memory writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "composer/base/tstringlist.h"
#include "composer/bitmap/tbitmap.h"

namespace glyphstrip::fuzz {

// What one composition left: the strip, or its failure ("class: message").
struct TStripOutcome {
  std::optional<std::string> failure;
  TBitmap strip;
};

// The same failure, or strips of the same size, alpha mode and pixels;
// `what` names the pair in a finding.
void ExpectSameOutcome(const TStripOutcome& a, const TStripOutcome& b, const char* what);

// The BMP and PNG files written from the composition of `names`, band by
// band and holding no strip, within `bound` bytes of images, are the files
// `strip` writes from memory.
void ExpectSameFiles(const TStringList& names, const TBitmap& strip, std::uint64_t bound,
                     const char* what);

}  // namespace glyphstrip::fuzz
