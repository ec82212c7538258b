#include "fuzz/svg_sources_mode.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "composer/base/errors.h"
#include "composer/base/tstringlist.h"
#include "composer/compose/compose_glyph_strip.h"
#include "composer/io/source_bytes.h"
#include "composer/png/png_reader.h"
#include "composer/svg/svg_document.h"
#include "composer/svg/svg_source.h"
#include "fuzz/memory_bound.h"
#include "fuzz/strip_checks.h"
#include "testing/reference_compose.h"

namespace glyphstrip {
namespace {

using fuzz::Check;
using fuzz::ExpectSameFiles;
using fuzz::ExpectSameOutcome;
using fuzz::kHarnessImageBytes;
using fuzz::KnownFailure;
using fuzz::TMemoryBound;
using fuzz::TStripOutcome;

bool IsSvg(TFuzzBytes file) {
  const TMemoryBytes bytes(file);
  return IsSvgDocument(bytes);
}

// An SVG drawn at width × height, or at its own size when either is 0.
std::shared_ptr<TImageData> DrawSvg(TFuzzBytes file, std::int32_t width, std::int32_t height) {
  TSvgSource svg(std::make_unique<TMemoryBytes>(file), 1);
  const TImageData& facts = svg.Facts();
  Check(facts.width > 0 && facts.height > 0, "SVG of no size");
  Check(facts.pixel_format == pf32bit && facts.bits_per_pixel == 32, "SVG pixel format");
  const bool own = width <= 0 || height <= 0;
  auto image = svg.Render(own ? facts.width : width, own ? facts.height : height);
  Check(image->pixel_format == pf32bit &&
            image->pixels.size() == image->stride * static_cast<std::size_t>(image->height),
        "SVG image");
  // Straight pixels of a premultiplied drawing: a clear pixel is black.
  for (std::int32_t y = 0; y < image->height; ++y) {
    const std::uint8_t* p = image->Row(y);
    for (std::int32_t x = 0; x < image->width; ++x, p += 4) {
      Check(p[3] != 0 || (p[0] | p[1] | p[2]) == 0, "colour in a clear SVG pixel");
    }
  }
  return image;
}

// A source as the reference loads it, an SVG drawn at `width` × `height`
// (its cell's, or 0 × 0 for its own size).
void Load(TFuzzBytes file, TBitmap& work, std::int32_t width, std::int32_t height) {
  if (IsPngSignature(file)) {
    work.LoadFromImage(ReadPng(file).image);
  } else if (IsSvg(file)) {
    work.LoadFromImage(DrawSvg(file, width, height));
  } else {
    work.LoadFromMemory(file);
  }
}

// Whether a source is legal but slower to load than the search is worth.
bool TooSlowToLoad(TFuzzBytes file, const TPngModeHooks& hooks) {
  if (IsPngSignature(file)) return false;  // the PNG mode's bound is on its size alone
  if (!IsSvg(file)) return hooks.bmp_too_slow(file);
  try {
    const TSvgSource svg(std::make_unique<TMemoryBytes>(file), 1);
    return std::uint64_t{4} * static_cast<std::uint64_t>(svg.Facts().width) *
               static_cast<std::uint64_t>(svg.Facts().height) >
           kHarnessImageBytes;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace

bool FuzzSvgSources(TFuzzBytes a, TFuzzBytes b, int count, unsigned from_b, bool from_files,
                    const TPngModeHooks& hooks) {
  if (!IsSvg(a) && !IsSvg(b)) return false;
  std::vector<int> picks;
  for (int i = 0; i < count; ++i) picks.push_back((from_b >> i & 1) ? 1 : 0);
  const TFuzzBytes images[2] = {a, b};
  for (const int pick : picks) {
    if (TooSlowToLoad(images[pick], hooks)) return true;
  }

  // The reference: each source loaded alone, an SVG after the first drawn
  // at the first's size. Its largest image and the strip bound the memory.
  std::uint64_t largest_source = 0;
  std::uint64_t strip_bytes = 0;
  std::int32_t cell_width = 0;
  std::int32_t cell_height = 0;
  TStripOutcome reference;
  try {
    testkit::ComposeReference(
        count,
        [&](int i, TBitmap& work) {
          Load(images[picks[static_cast<std::size_t>(i)]], work, i == 0 ? 0 : cell_width,
               i == 0 ? 0 : cell_height);
          largest_source = std::max<std::uint64_t>(largest_source, work.Image().pixels.size());
          if (i == 0) {
            cell_width = work.Width();
            cell_height = work.Height();
            strip_bytes = std::uint64_t{4} * static_cast<std::uint64_t>(cell_width) *
                          static_cast<std::uint64_t>(count) *
                          static_cast<std::uint64_t>(cell_height);
            if (strip_bytes > kMaxImageBytes) strip_bytes = 0;
          }
        },
        reference.strip);
  } catch (const Exception& e) {
    reference.failure = KnownFailure(e);
  }
  if (!from_files) return true;

  TStringList names;
  for (const int pick : picks) names.Add(hooks.scratch_file(pick, images[pick]));
  TStripOutcome composed;
  try {
    const TMemoryBound bound(largest_source + strip_bytes, "SVG composition from files");
    ComposeGlyphStrip(names, composed.strip);
  } catch (const Exception& e) {
    composed.failure = KnownFailure(e);
  }
  ExpectSameOutcome(reference, composed, "SVG sources: reference and composition");
  if (reference.failure || strip_bytes > kHarnessImageBytes) return true;
  ExpectSameFiles(names, reference.strip, largest_source + strip_bytes, "SVG composition to files");
  return true;
}

}  // namespace glyphstrip
