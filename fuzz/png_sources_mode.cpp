/*
 * Composes a strip from PNG and BMP sources in several ways and aborts when the results disagree.
 * FuzzPngSources first loads the picked sources alone, up to the first failure, to learn how the
 * composition must end and how much memory it may use. It then composes from memory, again from
 * scratch files when asked, and saves a small enough strip as PNG to read it back. A failure of a
 * known class is an outcome to compare, not a finding.
 */
#include "fuzz/png_sources_mode.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "composer/base/byte_order.h"
#include "composer/base/errors.h"
#include "composer/base/tstringlist.h"
#include "composer/bmp/bmp_reader.h"
#include "composer/compose/compose_glyph_strip.h"
#include "composer/png/png_reader.h"
#include "composer/png/png_writer.h"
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

// Whether the PNG's IHDR, when it comes first, declares an image that is
// legal but slow to decode.
bool TooSlowToLoad(TFuzzBytes file) {
  // The IHDR data starts at byte 16, after the 8-byte signature and the chunk's length and type,
  // so 24 bytes suffice for width and height. The size test has to precede the memcmp.
  if (!IsPngSignature(file) || file.size() < 24 || std::memcmp(file.data() + 12, "IHDR", 4) != 0) {
    return false;
  }
  // Counted at four bytes a pixel whatever the colour type: 256 × 256 gives 262,144, exactly
  // kHarnessImageBytes, and is kept, while 300 × 300 gives 360,000 and is skipped.
  const std::uint64_t bytes =
      std::uint64_t{GetBig32(file.data() + 16)} * GetBig32(file.data() + 20) * 4;
  return bytes > kHarnessImageBytes && bytes <= kMaxImageBytes;
}

// Loads one source into `work`, throwing when it cannot be read as a PNG. A decoded PNG is checked
// against its own header first, because the move at the end gives the image away.
void Load(TFuzzBytes file, TBitmap& work) {
  if (!IsPngSignature(file)) {
    work.LoadFromMemory(file);
    return;
  }
  TPngImage png = ReadPng(file);
  const TImageData& image = *png.image;
  Check(image.width == static_cast<std::int32_t>(png.header.width) &&
            image.height == static_cast<std::int32_t>(png.header.height),
        "PNG size");
  Check(image.width > 0 && image.height > 0, "empty PNG image");
  Check(image.bits_per_pixel == (png.header.HasAlpha() ? 32 : 24), "PNG storage depth");
  Check(image.pixel_format == (png.header.HasAlpha() ? pf32bit : pf24bit), "PNG pixel format");
  // Rows are padded to a multiple of four bytes: a 24-bit row of 3 pixels holds 9 bytes and takes
  // a stride of at least 12.
  Check(image.stride % 4 == 0 &&
            image.pixels.size() == image.stride * static_cast<std::size_t>(image.height),
        "PNG buffer");
  work.LoadFromImage(std::move(png.image));
}

// One source loaded alone: its decoded bytes, or its failure.
struct TAlone {
  std::uint64_t bytes = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  // When this is set, the sizes above stay zero.
  std::optional<std::string> failure;
};

TAlone LoadAlone(TFuzzBytes file) {
  TAlone alone;
  TBitmap bitmap;
  try {
    Load(file, bitmap);
  } catch (const Exception& e) {
    alone.failure = KnownFailure(e);
    return alone;
  }
  alone.bytes = bitmap.Image().pixels.size();
  alone.width = bitmap.Width();
  alone.height = bitmap.Height();
  return alone;
}

// The strip written as PNG reads back as the pixels the BMP save writes.
void CheckPngSave(const TBitmap& strip) {
  std::vector<std::uint8_t> file;
  {
    const std::uint64_t strip_bytes = strip.Image().pixels.size();
    // `file` grows inside this scope, so its buffers count against the bound along with whatever
    // the writer allocates.
    const TMemoryBound bound(2 * strip_bytes, "PNG save");
    WritePng(strip.Image(), strip.AlphaFormat(),
             [&file](TFuzzBytes bytes) { file.insert(file.end(), bytes.begin(), bytes.end()); });
  }
  if (strip.Empty()) {
    Check(file.empty(), "bytes for an empty strip");
    return;
  }
  std::ostringstream bmp_out;
  strip.SaveToStream(bmp_out);
  const std::string bmp_text = bmp_out.str();
  // The BMP save gives the expected pixels: both files are decoded again and compared row by row
  // at four bytes a pixel.
  const auto bmp =
      ReadBmp(TFuzzBytes(reinterpret_cast<const std::uint8_t*>(bmp_text.data()), bmp_text.size()));
  const TPngImage png = ReadPng(file);
  Check(png.header.color_type == 6 && png.header.bit_depth == 8 && !png.header.interlaced,
        "written PNG header");
  Check(png.image->width == bmp->width && png.image->height == bmp->height, "written PNG size");
  const std::size_t row_bytes = static_cast<std::size_t>(bmp->width) * 4;
  for (std::int32_t y = 0; y < bmp->height; ++y) {
    Check(std::memcmp(png.image->Row(y), bmp->Row(y), row_bytes) == 0, "written PNG pixels");
  }
}

}  // namespace

bool FuzzPngSources(TFuzzBytes a, TFuzzBytes b, int count, unsigned from_b, bool from_files,
                    const TPngModeHooks& hooks) {
  if (!IsPngSignature(a) && !IsPngSignature(b)) return false;
  std::vector<int> picks;
  // Bit i picks source i: a count of 3 with from_b 5 (binary 101) gives 1, 0, 1, that is B, A, B.
  // The count must not exceed the bits of an unsigned.
  for (int i = 0; i < count; ++i) picks.push_back((from_b >> i & 1) ? 1 : 0);
  const TFuzzBytes images[2] = {a, b};
  for (const int pick : picks) {
    const TFuzzBytes s = images[pick];
    // True tells the caller that the input belonged to this mode, though nothing was composed.
    if (IsPngSignature(s) ? TooSlowToLoad(s) : hooks.bmp_too_slow(s)) return true;
  }

  // What the composition must do follows from each source alone: the first
  // that fails decides, else the first source's size sets the strip.
  std::optional<std::string> expected_failure;
  std::uint64_t largest_source = 0;
  std::uint64_t strip_bytes = 0;
  for (std::size_t i = 0; i < picks.size(); ++i) {
    const TAlone alone = LoadAlone(images[picks[i]]);
    largest_source = std::max(largest_source, alone.bytes);
    if (alone.failure) {
      expected_failure = alone.failure;
      break;
    }
    // The strip is one row of cells at 32 bits a pixel: a first source of 10 × 8 and a count of 3
    // give 10 * 3 * 4 * 8 = 960 bytes. The 64-bit width makes the whole product 64-bit.
    if (i == 0) strip_bytes = static_cast<std::uint64_t>(alone.width * count * 4 * alone.height);
  }
  // A strip over the limit gets no allowance, leaving only the largest source in the bounds below.
  if (strip_bytes > kMaxImageBytes) strip_bytes = 0;

  TStripOutcome from_memory;
  try {
    // Declared inside the try, the bound is checked during unwinding too, before the handler runs,
    // so a failing composition is held to it as well.
    const TMemoryBound bound(largest_source + strip_bytes, "PNG composition from memory");
    testkit::ComposeReference(
        count,
        [&](int i, TBitmap& work) { Load(images[picks[static_cast<std::size_t>(i)]], work); },
        from_memory.strip);
  } catch (const Exception& e) {
    from_memory.failure = KnownFailure(e);
  }
  if (expected_failure) {
    Check(from_memory.failure == expected_failure, "composition failed unlike its source");
  } else if (from_memory.failure) {
    // Sources that all load alone can still fail together, but only as EOSError, which the "class:
    // message" text begins with.
    Check(from_memory.failure->starts_with("EOSError"), "composition of loadable sources failed");
  }

  if (from_files) {
    TStringList names;
    // A source picked twice is written again to the same index, so names may repeat.
    for (const int pick : picks) names.Add(hooks.scratch_file(pick, images[pick]));
    // The composition holds the strip in a bitmap beside one source at a
    // time, and writes its files from the sources' rows holding at most
    // each source's samples.
    TStripOutcome from_file;
    try {
      const TMemoryBound bound(largest_source + strip_bytes, "PNG composition from files");
      ComposeGlyphStrip(names, from_file.strip);
    } catch (const Exception& e) {
      from_file.failure = KnownFailure(e);
    }
    ExpectSameOutcome(from_memory, from_file, "PNG sources: memory and files");
    if (!from_memory.failure && strip_bytes <= kHarnessImageBytes) {
      ExpectSameFiles(names, from_memory.strip, largest_source + strip_bytes,
                      "PNG composition to files");
    }
  }
  if (!from_memory.failure && from_memory.strip.Image().pixels.size() <= kHarnessImageBytes) {
    CheckPngSave(from_memory.strip);
  }
  return true;
}

}  // namespace glyphstrip
