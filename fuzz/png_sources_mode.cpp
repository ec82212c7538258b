#include "fuzz/png_sources_mode.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "composer/base/errors.h"
#include "composer/bmp/bmp_reader.h"
#include "composer/bmp/bmp_writer.h"
#include "composer/compose.h"
#include "composer/png/png_reader.h"
#include "composer/png/png_writer.h"

namespace glyphstrip {
namespace {

using TBytes = std::span<const std::uint8_t>;

// As in the BMP modes: larger images only slow the search; those past the
// 1 GiB rule cost nothing to refuse and are still fed in.
constexpr std::uint64_t kHarnessImageBytes = std::uint64_t{256} << 10;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

void CheckKnown(const Exception& e) {
  const std::string_view name = e.ClassName();
  Check(name == "EReadError" || name == "EInvalidGraphic" || name == "EOSError",
        "unexpected exception class");
}

std::uint32_t Big32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Whether the PNG's IHDR, when it comes first, declares an image that is
// legal but slow to decode.
bool TooSlowToLoad(TBytes file) {
  if (!IsPngSignature(file) || file.size() < 24 || std::memcmp(file.data() + 12, "IHDR", 4) != 0) {
    return false;
  }
  const std::uint64_t bytes = std::uint64_t{Big32(file.data() + 16)} * Big32(file.data() + 20) * 4;
  return bytes > kHarnessImageBytes && bytes <= kMaxImageBytes;
}

void Load(TBytes file, TBitmap& work) {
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
  Check(image.stride % 4 == 0 &&
            image.pixels.size() == image.stride * static_cast<std::size_t>(image.height),
        "PNG buffer");
  work.LoadFromImage(std::move(png.image));
}

// The strip written as PNG reads back as the pixels the BMP save writes.
void CheckPngSave(const TBitmap& strip) {
  std::vector<std::uint8_t> file;
  WritePng(strip.Image(), strip.AlphaFormat(),
           [&file](TBytes bytes) { file.insert(file.end(), bytes.begin(), bytes.end()); });
  if (strip.Empty()) {
    Check(file.empty(), "bytes for an empty strip");
    return;
  }
  std::ostringstream bmp_out;
  strip.SaveToStream(bmp_out);
  const std::string bmp_text = bmp_out.str();
  const auto bmp =
      ReadBmp(TBytes(reinterpret_cast<const std::uint8_t*>(bmp_text.data()), bmp_text.size()));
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

bool FuzzPngSources(TBytes a, TBytes b, int count, unsigned from_b,
                    const std::function<bool(TBytes)>& bmp_too_slow) {
  if (!IsPngSignature(a) && !IsPngSignature(b)) return false;
  std::vector<TBytes> sources;
  for (int i = 0; i < count; ++i) sources.push_back((from_b >> i & 1) ? b : a);
  for (TBytes s : sources) {
    if (IsPngSignature(s) ? TooSlowToLoad(s) : bmp_too_slow(s)) return true;
  }
  TBitmap strip;
  try {
    ComposeGlyphStrip(
        count, [&](int i, TBitmap& work) { Load(sources[static_cast<std::size_t>(i)], work); },
        strip);
  } catch (const Exception& e) {
    CheckKnown(e);
    return true;
  }
  const std::uint64_t strip_bytes = std::uint64_t{static_cast<std::uint32_t>(strip.Width())} *
                                    static_cast<std::uint32_t>(strip.Height()) * 4;
  if (strip_bytes <= kHarnessImageBytes) CheckPngSave(strip);
  return true;
}

}  // namespace glyphstrip
