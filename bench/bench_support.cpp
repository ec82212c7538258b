/*
 * Supplies the benchmarks with input paths, the pixels to expect from them and the process's peak
 * memory. Asking for a source looks its kind and size up in a map and draws all four roles on a
 * miss, so a benchmark asks before its timed loop to keep the drawing out of the figures. Expected
 * pixels are computed from the testkit's colour functions, without reading a file back.
 */
#include "bench/bench_support.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace glyphstrip::bench {

TBenchFiles& TBenchFiles::Get() {
  static TBenchFiles files;
  return files;
}

const std::string& TBenchFiles::Sources(testkit::TSourceKind kind, std::int32_t s) {
  const auto key = std::make_pair(static_cast<int>(kind), s);
  auto it = dirs_.find(key);
  if (it == dirs_.end()) {
    const std::string dir = root_ + "/" + testkit::KindName(kind) + "-" + std::to_string(s);
    std::filesystem::create_directories(dir);
    testkit::WriteSources(dir, s, {kind, kind, kind, kind});
    // Entered only after the files are written, so an exception above leaves no entry for a
    // half-filled directory. Later insertions do not move a std::map's elements, so the returned
    // reference stays valid.
    it = dirs_.emplace(key, dir).first;
  }
  return it->second;
}

std::string TBenchFiles::Source(testkit::TSourceKind kind, std::int32_t s, int role) {
  return Sources(kind, s) + "/" + testkit::kBenchSourceNames[static_cast<std::size_t>(role)];
}

TBenchFiles::TBenchFiles() {
  std::string pattern = (std::filesystem::temp_directory_path() / "glyphstrip_bench.XXXXXX");
  // mkdtemp replaces the X's in place, so root_ can be set only afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  root_ = pattern;
}

TBenchFiles::~TBenchFiles() {
  std::filesystem::remove_all(root_);
}

std::uint32_t ExpectedBgra(testkit::TSourceKind kind, std::int32_t s, int role, int x, int y) {
  const std::int32_t side = testkit::SourceSide(s, role);
  switch (kind) {
    case testkit::TSourceKind::kAlpha32:
    case testkit::TSourceKind::kMasked32:
      return testkit::SourceAlpha(x, y, side, side) << 24 |
             testkit::SourceRgb(x, y, side, side, role);
    case testkit::TSourceKind::kRgb24:
    case testkit::TSourceKind::kZeroAlpha:
      return 0xFF000000u | testkit::SourceRgb(x, y, side, side, role);
    case testkit::TSourceKind::kPalette8:
      // Blocks of 4 × 4 pixels share an index: (9, 6) of role 1 gives 2 + 1 + 1 = 4.
      return 0xFF000000u |
             testkit::SourcePalette(role)[static_cast<std::size_t>((x / 4 + y / 4 + role) & 0xFF)];
    case testkit::TSourceKind::kRle8:
      // Blocks are 16 wide and 8 high: (40, 20) of role 2 gives 2 + 2 + 6 = 10.
      return 0xFF000000u | testkit::SourcePalette(
                               role)[static_cast<std::size_t>((x / 16 + y / 8 + role * 3) & 0xFF)];
  }
  return 0;
}

void ResetPeakMemory() {
  if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

double PeakMemoryBytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in KiB.
  return static_cast<double>(usage.ru_maxrss) * 1024;
}

void ReportPeakMemory(benchmark::State& state) {
  state.counters["peak_rss"] = benchmark::Counter(PeakMemoryBytes(), benchmark::Counter::kDefaults,
                                                  benchmark::Counter::kIs1024);
}

bool Verify(benchmark::State& state, bool ok, const char* what) {
  // SkipWithError does not leave the calling function, so callers must return when this gives
  // false.
  if (!ok) state.SkipWithError(what);
  return ok;
}

}  // namespace glyphstrip::bench
