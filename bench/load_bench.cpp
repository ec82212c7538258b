// LoadFromFile of one S × S source of each kind the composer meets.
#include <cstring>
#include <filesystem>

#include "bench/bench_support.h"
#include "composer/bitmap/tbitmap.h"
#include "composer/image/pixel_convert.h"

namespace glyphstrip::bench {
namespace {

// `format` is the pixel format the loaded bitmap must report; a mismatch ends the benchmark before
// anything is timed.
void BM_LoadFromFile(benchmark::State& state, testkit::TSourceKind kind, TPixelFormat format) {
  const auto s = static_cast<std::int32_t>(state.range(0));
  // Fetched before the loop, because the first request for a kind and size draws the files.
  const std::string path = TBenchFiles::Get().Source(kind, s, 0);
  {
    TBitmap b;
    b.LoadFromFile(path);
    // Unequal divisors make swapped axes show: for s = 64 the point is (21, 12). The bottom right
    // pixel is checked as well, to cover the far end of the image.
    const int x = s / 3;
    const int y = s / 5;
    if (!Verify(state,
                b.Width() == s && b.Height() == s && b.PixelFormat() == format &&
                    PixelBgra(b.Image(), x, y) == ExpectedBgra(kind, s, 0, x, y) &&
                    PixelBgra(b.Image(), s - 1, s - 1) == ExpectedBgra(kind, s, 0, s - 1, s - 1),
                "loaded image differs from the source")) {
      return;
    }
  }
  for (auto _ : state) {
    // A new bitmap for each pass, so no pass can reuse the pixels of the one before.
    TBitmap b;
    b.LoadFromFile(path);
    benchmark::DoNotOptimize(b.Image().pixels.data());
  }
  // The rate counts file bytes, not decoded pixels, so for RLE8 it is the speed of reading
  // compressed data.
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (const std::int32_t s : kSizes) b->Arg(s);
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_CAPTURE(BM_LoadFromFile, alpha32, testkit::TSourceKind::kAlpha32, pf32bit)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_LoadFromFile, rgb24, testkit::TSourceKind::kRgb24, pf24bit)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_LoadFromFile, pal8, testkit::TSourceKind::kPalette8, pf8bit)->Apply(Sizes);
// RLE8 is expected to load as pfDevice, where the uncompressed palette image above keeps pf8bit.
BENCHMARK_CAPTURE(BM_LoadFromFile, rle8, testkit::TSourceKind::kRle8, pfDevice)->Apply(Sizes);

}  // namespace
}  // namespace glyphstrip::bench
