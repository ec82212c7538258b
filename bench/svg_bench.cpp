// Drawing one SVG source: opened from memory (its text read and counted,
// parsed by librsvg), drawn at its own size S × S and made straight, as a
// composition takes a first source. A glyph's kind of document: a gradient
// disc, a stroked path, a translucent square.
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "composer/io/source_bytes.h"
#include "composer/svg/svg_source.h"
#include "testing/svg_builder.h"

namespace glyphstrip::bench {
namespace {

testkit::Bytes Glyph(int s) {
  const std::string side = std::to_string(s);
  return testkit::SvgBytes(
      "width='" + side + "' height='" + side + "' viewBox='0 0 32 32'",
      "<defs><radialGradient id='g'><stop offset='0' stop-color='#FFD040'/>"
      "<stop offset='1' stop-color='#C04010' stop-opacity='0.6'/></radialGradient></defs>"
      "<circle cx='16' cy='16' r='14' fill='url(#g)'/>"
      "<path d='M8 20 Q16 28 24 20' fill='none' stroke='#402010' stroke-width='2'/>"
      "<rect x='4' y='4' width='8' height='8' fill='#2060F0' fill-opacity='0.5'/>");
}

void BM_SvgSource(benchmark::State& state) {
  const auto s = static_cast<std::int32_t>(state.range(0));
  const testkit::Bytes document = Glyph(s);
  {
    TSvgSource svg(std::make_unique<TMemoryBytes>(document), 1);
    const TRowSource& rows = svg.Prepare({});
    // The disc's centre is nearly opaque.
    const TRows row = rows.Rows(s / 2, s / 2, 0, static_cast<std::size_t>(s) * 4, nullptr);
    if (!Verify(state, rows.Width() == s && row.data[static_cast<std::size_t>(s / 2) * 4 + 3] > 240,
                "drawn SVG differs")) {
      return;
    }
  }
  for (auto _ : state) {
    TSvgSource svg(std::make_unique<TMemoryBytes>(document), 1);
    benchmark::DoNotOptimize(&svg.Prepare({}));
  }
}
BENCHMARK(BM_SvgSource)->Arg(32)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace glyphstrip::bench
