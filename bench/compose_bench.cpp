// ComposeGlyphStrip of the four state images, read from files, and the
// strip's SaveToFile: the two halves of one press of the button.
#include <filesystem>

#include "bench/bench_support.h"
#include "composer/base/tstringlist.h"
#include "composer/bitmap/tbitmap.h"
#include "composer/compose/compose_glyph_strip.h"
#include "composer/image/pixel_convert.h"
#include "composer/image/pixel_ops.h"

namespace glyphstrip::bench {
namespace {

// The order of the roles is the order of the cells, which StripLooksRight relies on. Building the
// list also draws missing files, so it is done outside the timed loops.
TStringList SourceList(testkit::TSourceKind kind, std::int32_t s) {
  TStringList list;
  for (int role = 0; role < 4; ++role) list.Add(TBenchFiles::Get().Source(kind, s, role));
  return list;
}

// The middle pixel of every cell is the middle pixel of its source, colour
// premultiplied for the 32-bit kind.
bool StripLooksRight(const TBitmap& strip, testkit::TSourceKind kind, std::int32_t s) {
  // Tested first, so that the pixel reads below stay inside the strip.
  if (strip.Width() != 4 * s || strip.Height() != s) return false;
  for (int role = 0; role < 4; ++role) {
    const int side = testkit::SourceSide(s, role);
    const int d = s / 2;
    // The source pixel under the centre of cell pixel d, rounded down: for s = 64, d is 32 and a
    // 96-pixel side gives 65 * 96 / 128 = 48.
    const int sx = static_cast<int>((2 * std::int64_t{d} + 1) * side / (2 * std::int64_t{s}));
    std::uint32_t want = ExpectedBgra(kind, s, role, sx, sx);
    if (kind == testkit::TSourceKind::kAlpha32) {
      const std::uint32_t a = want >> 24;
      want = std::uint32_t{Premultiply(want & 0xFF, a)} |
             std::uint32_t{Premultiply((want >> 8) & 0xFF, a)} << 8 |
             std::uint32_t{Premultiply((want >> 16) & 0xFF, a)} << 16 | a << 24;
    }
    // Cell `role` starts at column role * s: for s = 64, role 2 is read at (160, 32).
    if (PixelBgra(strip.Image(), role * s + d, d) != want) return false;
  }
  return true;
}

void BM_ComposeGlyphStrip(benchmark::State& state, testkit::TSourceKind kind) {
  const auto s = static_cast<std::int32_t>(state.range(0));
  const TStringList sources = SourceList(kind, s);
  {
    // The checked strip lives in its own block, so its memory is released before the timing
    // starts.
    TBitmap strip;
    ComposeGlyphStrip(sources, strip);
    if (!Verify(state, StripLooksRight(strip, kind, s), "strip differs from its sources")) return;
  }
  for (auto _ : state) {
    // A new strip for each pass, so its allocation and release are timed along with the
    // composition.
    TBitmap strip;
    ComposeGlyphStrip(sources, strip);
    // Keeps the optimizer from treating the result as unused.
    benchmark::DoNotOptimize(strip.Image().pixels.data());
  }
  // Four cells of s × s pixels each pass: 16384 for s = 64.
  state.SetItemsProcessed(state.iterations() * 4 * std::int64_t{s} * s);
}

void BM_SaveToFile(benchmark::State& state, testkit::TSourceKind kind) {
  const auto s = static_cast<std::int32_t>(state.range(0));
  TBitmap strip;
  // Composed once, outside the timing; the loop below measures saving alone.
  ComposeGlyphStrip(SourceList(kind, s), strip);
  const std::string out =
      TBenchFiles::Get().Output(std::string("save_") + testkit::KindName(kind) + ".bmp");
  strip.SaveToFile(out);
  {
    TBitmap back;
    back.LoadFromFile(out);
    // Role 0 has the cell's size, so a point in the first cell has the same coordinates in the
    // source. Row s / 3 lies off the middle, so rows in reverse order would put another row there:
    // for s = 64, row 42 in place of 21.
    const int x = s / 2;
    const int y = s / 3;
    std::uint32_t want = ExpectedBgra(kind, s, 0, x, y);
    if (kind == testkit::TSourceKind::kAlpha32) {
      // Premultiplied into the strip, then divided back by the save.
      const std::uint32_t a = want >> 24;
      // Rounding in the two steps can change a colour, so the expected value goes through both
      // instead of using the source's colour directly.
      want = std::uint32_t{Unpremultiply(Premultiply(want & 0xFF, a), a)} |
             std::uint32_t{Unpremultiply(Premultiply((want >> 8) & 0xFF, a), a)} << 8 |
             std::uint32_t{Unpremultiply(Premultiply((want >> 16) & 0xFF, a), a)} << 16 | a << 24;
    }
    // The file is 54 bytes of headers and four cells of s * s pixels at 4 bytes each: 54 + 65536 =
    // 65590 bytes for s = 64.
    if (!Verify(state,
                std::filesystem::file_size(out) == 54 + 16 * std::uint64_t(s) * std::uint64_t(s) &&
                    PixelBgra(back.Image(), x, y) == want,
                "saved file differs from the strip")) {
      return;
    }
  }
  for (auto _ : state) strip.SaveToFile(out);
  // Counts the bytes of the finished file, headers included.
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(out)));
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (const std::int32_t s : kSizes) b->Arg(s);
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_CAPTURE(BM_ComposeGlyphStrip, alpha32, testkit::TSourceKind::kAlpha32)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_ComposeGlyphStrip, rgb24, testkit::TSourceKind::kRgb24)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_SaveToFile, alpha32, testkit::TSourceKind::kAlpha32)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_SaveToFile, rgb24, testkit::TSourceKind::kRgb24)->Apply(Sizes);

}  // namespace
}  // namespace glyphstrip::bench
