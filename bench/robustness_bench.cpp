// The worst inputs a source file can be: a header declaring far more than
// the file holds, which must be refused at once, and the largest RLE8
// images the 1 GiB rule lets through. Each benchmark checks its result
// before timing and reports its peak resident memory as peak_rss.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "composer/base/errors.h"
#include "composer/bitmap/tbitmap.h"
#include "testing/bmp_builder.h"

namespace glyphstrip {
namespace {

using bench::ReportPeakMemory;
using bench::ResetPeakMemory;

using testkit::BmpLayout;
using testkit::Bytes;

[[noreturn]] void Wrong(benchmark::State& state, const std::string& what) {
  state.SkipWithError(what.c_str());
  std::abort();  // a benchmark of a wrong result is no benchmark
}

// 60000 × 60000 at 32 bits declared in a 60-byte file.
Bytes HugeDeclaration() {
  return testkit::BuildBmp(
      {.width = 60000, .height = 60000, .bits_per_pixel = 32, .pixels = Bytes(6, 0)});
}

void BM_RejectHugeDeclaredSize(benchmark::State& state) {
  ResetPeakMemory();
  const Bytes file = HugeDeclaration();
  TBitmap bitmap;
  try {
    bitmap.LoadFromMemory(file);
    Wrong(state, "the huge file loaded");
  } catch (const EOSError&) {
  }
  for (auto _ : state) {
    try {
      bitmap.LoadFromMemory(file);
    } catch (const EOSError& e) {
      benchmark::DoNotOptimize(e.ErrorCode());
    }
  }
  ReportPeakMemory(state);
}
BENCHMARK(BM_RejectHugeDeclaredSize);

std::uint8_t IndexAt(int x, int y) {
  return static_cast<std::uint8_t>((x / 255 + y) % 16);
}

// Rows of runs of 255 (the longest a run can be), or of literals of 254
// with their counts, then end of line; end of bitmap after the top row.
Bytes MaximalRle8(int side, bool literals) {
  Bytes stream;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side;) {
      const int n = std::min(literals ? 254 : 255, side - x);
      if (!literals) {
        stream.push_back(static_cast<std::uint8_t>(n));
        stream.push_back(IndexAt(x, y));  // x / 255 is the same along the run
      } else if (n >= 3) {
        stream.push_back(0);
        stream.push_back(static_cast<std::uint8_t>(n));
        for (int i = 0; i < n; ++i) stream.push_back(IndexAt(x + i, y));
        if (n % 2 != 0) stream.push_back(0);
      } else {
        // A literal needs at least three pixels; shorter ends are runs of one.
        for (int i = 0; i < n; ++i) {
          stream.push_back(1);
          stream.push_back(IndexAt(x + i, y));
        }
      }
      x += n;
    }
    stream.push_back(0);
    stream.push_back(0);
  }
  stream.push_back(0);
  stream.push_back(1);

  BmpLayout s;
  s.width = side;
  s.height = side;
  s.bits_per_pixel = 8;
  s.compression = 1;
  for (std::uint32_t i = 0; i < 16; ++i) s.palette.push_back(0x102030u * (i + 1) & 0xFFFFFFu);
  s.colors_used = 16;
  s.pixels = std::move(stream);
  return testkit::BuildBmp(s);
}

// The decoded pixel (x, y), y from the bottom as the stream counts it.
void CheckDecoded(benchmark::State& state, const TBitmap& bitmap, int side) {
  if (bitmap.Width() != side || bitmap.Height() != side) Wrong(state, "decoded size");
  for (const auto& [x, y] :
       {std::pair{0, 0}, {side - 1, 0}, {300, side / 2}, {side - 1, side - 1}}) {
    const std::uint32_t entry = 0x102030u * (IndexAt(x, y) + 1u) & 0xFFFFFFu;
    const std::uint8_t* p = bitmap.ScanLine(side - 1 - y) + static_cast<std::size_t>(x) * 4;
    const std::uint8_t want[4] = {static_cast<std::uint8_t>(entry),
                                  static_cast<std::uint8_t>(entry >> 8),
                                  static_cast<std::uint8_t>(entry >> 16), 255};
    if (std::memcmp(p, want, 4) != 0) Wrong(state, "decoded pixel");
  }
}

void DecodeRle8(benchmark::State& state, bool literals) {
  ResetPeakMemory();
  const int side = static_cast<int>(state.range(0));
  const Bytes file = MaximalRle8(side, literals);
  {
    TBitmap bitmap;
    bitmap.LoadFromMemory(file);
    CheckDecoded(state, bitmap, side);
  }
  for (auto _ : state) {
    TBitmap bitmap;
    bitmap.LoadFromMemory(file);
    benchmark::DoNotOptimize(bitmap.Image().pixels.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(file.size()));
  state.counters["file_bytes"] = static_cast<double>(file.size());
  ReportPeakMemory(state);
}

void BM_DecodeMaximalRle8Runs(benchmark::State& state) {
  DecodeRle8(state, false);
}
void BM_DecodeMaximalRle8Literals(benchmark::State& state) {
  DecodeRle8(state, true);
}

// 16384 × 16384 in the 32-bit display format is exactly the 1 GiB limit.
BENCHMARK(BM_DecodeMaximalRle8Runs)->Arg(8192)->Arg(16384)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeMaximalRle8Literals)->Arg(8192)->Arg(16384)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace glyphstrip
