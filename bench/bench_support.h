// Source files for the benchmarks, drawn once per kind and size into one
// temporary directory that is removed when the program ends, and the check
// every benchmark makes before it times anything.
#pragma once

#include <benchmark/benchmark.h>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "testing/source_images.h"

namespace glyphstrip::bench {

inline constexpr std::int32_t kSizes[] = {64, 1024, 4096};

class TBenchFiles {
 public:
  static TBenchFiles& Get();
  TBenchFiles(const TBenchFiles&) = delete;
  TBenchFiles& operator=(const TBenchFiles&) = delete;

  // The directory holding the four sources of `kind` for cells of s × s.
  const std::string& Sources(testkit::TSourceKind kind, std::int32_t s);
  std::string Source(testkit::TSourceKind kind, std::int32_t s, int role);
  // A scratch path for files the benchmarks write.
  std::string Output(const std::string& name) const { return root_ + "/" + name; }

 private:
  TBenchFiles();
  ~TBenchFiles();

  std::string root_;
  std::map<std::pair<int, std::int32_t>, std::string> dirs_;
};

// Source pixel (x, y) of `role` as loaded, before any premultiplying, as a
// BGRA word: what the checks compare the composer's results with.
std::uint32_t ExpectedBgra(testkit::TSourceKind kind, std::int32_t s, int role, int x, int y);

// Linux lets a process reset its high-water mark, so that each benchmark
// reports its own peak rather than the largest before it.
void ResetPeakMemory();
// The peak resident memory since the reset, as the counter peak_rss (bytes).
void ReportPeakMemory(benchmark::State& state);
double PeakMemoryBytes();

// Ends the benchmark with an error instead of timing a wrong result.
bool Verify(benchmark::State& state, bool ok, const char* what);

}  // namespace glyphstrip::bench
