// Source files for the benchmarks, drawn once per kind and size into one
// temporary directory that is removed when the program ends, and the check
// every benchmark makes before it times anything.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "testing/source_images.h"

namespace glyphstrip::bench {

using namespace testkit;

inline constexpr std::int32_t kSizes[] = {64, 1024, 4096};

class TBenchFiles {
 public:
  static TBenchFiles& Get() {
    static TBenchFiles files;
    return files;
  }
  TBenchFiles(const TBenchFiles&) = delete;
  TBenchFiles& operator=(const TBenchFiles&) = delete;

  // The directory holding the four sources of `kind` for cells of s × s.
  const std::string& Sources(TSourceKind kind, std::int32_t s) {
    const auto key = std::make_pair(static_cast<int>(kind), s);
    auto it = dirs_.find(key);
    if (it == dirs_.end()) {
      const std::string dir = root_ + "/" + KindName(kind) + "-" + std::to_string(s);
      std::filesystem::create_directories(dir);
      WriteSources(dir, s, {kind, kind, kind, kind});
      it = dirs_.emplace(key, dir).first;
    }
    return it->second;
  }
  std::string Source(TSourceKind kind, std::int32_t s, int role) {
    return Sources(kind, s) + "/" + kBenchSourceNames[static_cast<std::size_t>(role)];
  }
  // A scratch path for files the benchmarks write.
  std::string Output(const std::string& name) const { return root_ + "/" + name; }

 private:
  TBenchFiles() {
    std::string pattern = (std::filesystem::temp_directory_path() / "glyphstrip_bench.XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
  }
  ~TBenchFiles() { std::filesystem::remove_all(root_); }

  std::string root_;
  std::map<std::pair<int, std::int32_t>, std::string> dirs_;
};

// Source pixel (x, y) of `role` as loaded, before any premultiplying, as a
// BGRA word: what the checks compare the composer's results with.
inline std::uint32_t ExpectedBgra(TSourceKind kind, std::int32_t s, int role, int x, int y) {
  const std::int32_t side = SourceSide(s, role);
  switch (kind) {
    case TSourceKind::kAlpha32:
    case TSourceKind::kMasked32:
      return SourceAlpha(x, y, side, side) << 24 | SourceRgb(x, y, side, side, role);
    case TSourceKind::kRgb24:
    case TSourceKind::kZeroAlpha:
      return 0xFF000000u | SourceRgb(x, y, side, side, role);
    case TSourceKind::kPalette8:
      return 0xFF000000u |
             SourcePalette(role)[static_cast<std::size_t>((x / 4 + y / 4 + role) & 0xFF)];
    case TSourceKind::kRle8:
      return 0xFF000000u |
             SourcePalette(role)[static_cast<std::size_t>((x / 16 + y / 8 + role * 3) & 0xFF)];
  }
  return 0;
}

// Ends the benchmark with an error instead of timing a wrong result.
inline bool Verify(benchmark::State& state, bool ok, const char* what) {
  if (!ok) state.SkipWithError(what);
  return ok;
}

}  // namespace glyphstrip::bench
