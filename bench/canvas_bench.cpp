// Canvas.CopyRect of one source into an S × S cell of a strip, as the
// composer does it: the same size, shrinking 1.5 S and enlarging 0.5 S. The
// 32-bit source is afDefined, so its copy carries premultiplied colour.
#include <cstring>

#include "bench/bench_support.h"
#include "composer/bitmap/tbitmap.h"
#include "composer/image/pixel_convert.h"
#include "composer/image/pixel_ops.h"

namespace glyphstrip::bench {
namespace {

// Scales blue, green and red by the alpha byte and puts that byte back unchanged, so the expected
// word rounds exactly as Premultiply does.
std::uint32_t PremultipliedBgra(std::uint32_t v) {
  const std::uint32_t a = v >> 24;
  return std::uint32_t{Premultiply(v & 0xFF, a)} |
         std::uint32_t{Premultiply((v >> 8) & 0xFF, a)} << 8 |
         std::uint32_t{Premultiply((v >> 16) & 0xFF, a)} << 16 | a << 24;
}

// role 0 is S × S, 1 is 1.5 S, 3 is 0.5 S.
void BM_CopyRect(benchmark::State& state, testkit::TSourceKind kind, int role) {
  const auto s = static_cast<std::int32_t>(state.range(0));
  TBitmap work;
  work.LoadFromFile(TBenchFiles::Get().Source(kind, s, role));
  if (work.PixelFormat() == pf32bit) work.SetAlphaFormat(afDefined);
  TBitmap strip;
  // The strip takes over the source's alpha format before it is sized and drawn on.
  strip.SetAlphaFormat(work.AlphaFormat());
  strip.SetSize(4 * s, s);
  // The second of four cells: for s = 64 it covers columns 64 to 127, so the copy has strip on
  // both sides of it.
  const TRect cell = Rect(s, 0, 2 * s, s);
  const TRect whole = Rect(0, 0, work.Width(), work.Height());

  // This untimed copy is the one checked; the loop below repeats it with the same arguments.
  strip.Canvas().CopyRect(cell, work.Canvas(), whole);
  const int side = work.Width();
  // Three points on the cell's diagonal, first and last pixel included, so an error at either edge
  // of the scaling shows.
  for (const int d : {0, s / 3, s - 1}) {
    // The source pixel under the centre of cell pixel d, rounded down. For s = 64 and d = 21, a
    // 96-pixel side gives 43 * 96 / 128 = 32 and a 32-pixel side gives 10. The last pixel, d = 63,
    // gives 95 of 96, still inside the source.
    const int sx = static_cast<int>((2 * std::int64_t{d} + 1) * side / (2 * std::int64_t{s}));
    std::uint32_t want = ExpectedBgra(kind, s, role, sx, sx);
    if (kind == testkit::TSourceKind::kAlpha32) want = PremultipliedBgra(want);
    std::uint32_t got = 0;
    std::memcpy(&got, strip.ScanLine(d) + static_cast<std::size_t>(s + d) * 4, 4);
    if (!Verify(state, got == want, "copied pixel differs")) return;
  }

  for (auto _ : state) strip.Canvas().CopyRect(cell, work.Canvas(), whole);
  // Items are pixels written to the cell, not pixels read, so shrinking and enlarging rates
  // compare directly.
  state.SetItemsProcessed(state.iterations() * std::int64_t{s} * s);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (const std::int32_t s : kSizes) b->Arg(s);
  // Rates are based on wall-clock time, not on the main thread's CPU time.
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_CAPTURE(BM_CopyRect, same_alpha32, testkit::TSourceKind::kAlpha32, 0)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_CopyRect, shrink_alpha32, testkit::TSourceKind::kAlpha32, 1)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_CopyRect, enlarge_alpha32, testkit::TSourceKind::kAlpha32, 3)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_CopyRect, same_rgb24, testkit::TSourceKind::kRgb24, 0)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_CopyRect, shrink_rgb24, testkit::TSourceKind::kRgb24, 1)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_CopyRect, enlarge_rgb24, testkit::TSourceKind::kRgb24, 3)->Apply(Sizes);

}  // namespace
}  // namespace glyphstrip::bench
