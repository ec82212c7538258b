// Peak memory of the composition for the widest source the 1 GiB rule lets
// through: a valid 118-byte 32-bit file of 268435456 × 1 pixels, composed
// into a one-cell strip of exactly 1 GiB. The rule: the strip's bytes, the
// largest source's decoded bytes and 64 MiB at the most, whatever the
// widths; each form checks its strip and its peak before reporting.
#include <cstdint>
#include <cstring>
#include <string>

#include "bench/bench_support.h"
#include "composer/base/tstringlist.h"
#include "composer/bitmap/tbitmap.h"
#include "composer/compose/compose_glyph_strip.h"
#include "composer/fast/streamed_compose.h"
#include "testing/bmp_builder.h"
#include "testing/strip_compare.h"

namespace glyphstrip::bench {
namespace {

constexpr std::int32_t kWidth = std::int32_t{1} << 28;
constexpr double kImageBytes = 4.0 * kWidth;

// The file holds its first 16 pixels; the rest are missing and read as zero,
// so every fourth byte is zero and the whole image is taken as opaque.
std::string WideSource() {
  const std::string path = TBenchFiles::Get().Output("wide_source.bmp");
  testkit::Bytes pixels(64);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = i % 4 == 3 ? 0 : static_cast<std::uint8_t>(i + 1);
  }
  testkit::BmpLayout layout;
  layout.width = kWidth;
  layout.height = 1;
  layout.pixels = pixels;
  testkit::WriteFile(path, testkit::BuildBmp(layout));
  return path;
}

void ComposeWide(benchmark::State& state, void (*compose)(const TStringList&, TBitmap&),
                 double source_bytes_held) {
  TStringList sources;
  sources.Add(WideSource());
  for (auto _ : state) {
    ResetPeakMemory();
    TBitmap strip;
    compose(sources, strip);
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::memcpy(&first, strip.ScanLine(0), 4);
    std::memcpy(&last, strip.ScanLine(0) + (std::size_t{1} << 30) - 4, 4);
    if (!Verify(state, strip.Width() == kWidth && first == 0xFF030201u && last == 0xFF000000u,
                "wide strip differs from its source")) {
      return;
    }
    const double peak = PeakMemoryBytes();
    state.counters["peak_rss"] =
        benchmark::Counter(peak, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    state.counters["over_strip"] = benchmark::Counter(
        peak - kImageBytes, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    if (!Verify(state, peak <= kImageBytes + source_bytes_held + 64.0 * (1 << 20),
                "peak memory beyond the rule")) {
      return;
    }
  }
}

void BM_ComposeWideSourceStreamed(benchmark::State& state) {
  ComposeWide(state, ComposeGlyphStripStreamed, 0);
}
void BM_ComposeWideSourcePlain(benchmark::State& state) {
  ComposeWide(state, testkit::ComposePlain, kImageBytes);
}

BENCHMARK(BM_ComposeWideSourceStreamed)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeWideSourcePlain)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace glyphstrip::bench
