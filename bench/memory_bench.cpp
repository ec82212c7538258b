// Peak memory of the composition for the widest source the 1 GiB rule lets
// through: a valid 118-byte 32-bit file of 268435456 × 1 pixels, composed
// into a one-cell strip of exactly 1 GiB. The rule: the strip's bytes, the
// largest source's decoded bytes and 64 MiB at the most, whatever the
// widths; a strip written to a file from the composition's rows is never
// held at all. Each form checks its result and its peak before reporting.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "bench/bench_support.h"
#include "composer/base/tstringlist.h"
#include "composer/bitmap/tbitmap.h"
#include "composer/bmp/bmp_reader.h"
#include "composer/bmp/bmp_writer.h"
#include "composer/compose/compose_glyph_strip.h"
#include "composer/compose/composition.h"
#include "testing/bmp_builder.h"
#include "testing/reference_compose.h"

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

void ComposeWide(benchmark::State& state,
                 const std::function<void(const TStringList&, TBitmap&)>& compose,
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

void BM_ComposeWideSourceIntoABitmap(benchmark::State& state) {
  ComposeWide(state, ComposeGlyphStrip, 0);
}
void BM_ComposeWideSourceReference(benchmark::State& state) {
  ComposeWide(
      state,
      [](const TStringList& sources, TBitmap& strip) { testkit::ComposeReference(sources, strip); },
      kImageBytes);
}

// The strip written from the composition's rows, as glyphstrip-cli writes
// it: the file holds it, the process never does.
void BM_ComposeWideSourceToAFile(benchmark::State& state) {
  TStringList sources;
  sources.Add(WideSource());
  const std::string output = TBenchFiles::Get().Output("wide_strip.bmp");
  for (auto _ : state) {
    ResetPeakMemory();
    {
      TCompositionReport report;
      const TComposition composition(sources, report);
      SaveBmpFile(composition.Strip(), composition.Unpremultiplies(), output);
    }
    const double peak = PeakMemoryBytes();
    state.counters["peak_rss"] =
        benchmark::Counter(peak, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    if (!Verify(state, peak <= 64.0 * (1 << 20), "peak memory beyond 64 MiB")) return;
    const auto strip = ReadBmpFile(output);
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::memcpy(&first, strip->Row(0), 4);
    std::memcpy(&last, strip->Row(0) + (std::size_t{1} << 30) - 4, 4);
    if (!Verify(state, strip->width == kWidth && first == 0xFF030201u && last == 0xFF000000u,
                "wide strip file differs from its source")) {
      return;
    }
  }
}

BENCHMARK(BM_ComposeWideSourceIntoABitmap)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeWideSourceReference)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeWideSourceToAFile)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace glyphstrip::bench
