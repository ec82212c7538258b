// The alpha kernels alone, on pixels that stay in the cache: the load's run
// premultiply and the save's row un-premultiply, each form, on the middle
// rows of the bench's disc (opaque centre, transparent corners, most pixels
// partly transparent).
#include <cstdint>
#include <vector>

#include "bench/bench_support.h"
#include "composer/fast/premultiply_run.h"
#include "composer/fast/unpremultiply_row.h"
#include "composer/image/pixel_ops.h"

namespace glyphstrip::bench {
namespace {

constexpr std::int32_t kSide = 1024;
constexpr std::int32_t kRows = 16;

// Rows kSide/2 − kRows/2 … of the disc, straight alpha, B, G, R, A bytes.
std::vector<std::uint8_t> DiscRows() {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(std::size_t{kSide} * kRows * 4);
  for (int y = kSide / 2 - kRows / 2; y < kSide / 2 + kRows / 2; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const std::uint32_t v = testkit::SourceAlpha(x, y, kSide, kSide) << 24 |
                              testkit::SourceRgb(x, y, kSide, kSide, 0);
      for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    }
  }
  return bytes;
}

// The strip's bytes of the same rows: colour premultiplied.
std::vector<std::uint8_t> PremultipliedDiscRows() {
  std::vector<std::uint8_t> bytes = DiscRows();
  for (std::size_t p = 0; p < bytes.size(); p += 4) PremultiplyPixel(&bytes[p]);
  return bytes;
}

void BM_UnpremultiplyRow(benchmark::State& state,
                         void (*run)(const std::uint8_t*, std::uint8_t*, std::size_t)) {
  const std::vector<std::uint8_t> in = PremultipliedDiscRows();
  const std::size_t pixels = in.size() / 4;
  std::vector<std::uint8_t> out(in.size());
  run(in.data(), out.data(), pixels);
  bool exact = true;
  for (std::size_t p = 0; p < in.size(); p += 4) {
    for (int k = 0; k < 3; ++k) exact = exact && out[p + k] == Unpremultiply(in[p + k], in[p + 3]);
  }
  if (!Verify(state, exact, "un-premultiplied pixel differs from the formula")) return;
  for (auto _ : state) {
    run(in.data(), out.data(), pixels);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pixels));
}

void BM_PremultiplyRun(benchmark::State& state,
                       void (*run)(const std::uint8_t*, std::uint32_t*, int)) {
  const std::vector<std::uint8_t> in = DiscRows();
  const int pixels = static_cast<int>(in.size() / 4);
  std::vector<std::uint32_t> out(in.size() / 4);
  run(in.data(), out.data(), pixels);
  bool exact = true;
  for (std::size_t i = 0; i < out.size(); ++i) {
    exact = exact && out[i] == PremultiplyBgra(Load32(&in[i * 4]));
  }
  if (!Verify(state, exact, "premultiplied pixel differs from the formula")) return;
  for (auto _ : state) {
    run(in.data(), out.data(), pixels);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * pixels);
}

BENCHMARK_CAPTURE(BM_UnpremultiplyRow, dispatched, UnpremultiplyRow);
BENCHMARK_CAPTURE(BM_UnpremultiplyRow, portable, UnpremultiplyRowPortable);
BENCHMARK_CAPTURE(BM_PremultiplyRun, dispatched, PremultiplyRun);
BENCHMARK_CAPTURE(BM_PremultiplyRun, portable, PremultiplyRunPortable);

}  // namespace
}  // namespace glyphstrip::bench
