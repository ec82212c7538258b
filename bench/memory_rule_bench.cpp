// Peak memory of glyphstrip-cli on the worst inputs known, against the
// memory rule: for every input, peak resident memory ≤ the strip's bytes +
// the largest source's decoded bytes + 64 MiB. Each benchmark runs the
// program as a user would, checks what it printed and wrote before timing
// anything, and reports the child's peak resident set (peak_rss), the rule's
// bound for that input (rule) and rule − peak_rss (headroom; negative is
// over the rule). Big inputs are sparse files: they take no disk.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "testing/bmp_builder.h"
#include "testing/exec_args.h"
#include "testing/png_builder.h"

extern char** environ;

namespace glyphstrip::bench {
namespace {

namespace fs = std::filesystem;
using testkit::BmpLayout;
using testkit::BuildBmp;
using testkit::Bytes;
using testkit::WriteFile;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
constexpr std::uint64_t kSlack = 64 * kMiB;

// A file of `size` bytes with `head` at its start and, optionally, `more`
// at `more_at`; the rest is a hole.
void WriteSparse(const std::string& path, const Bytes& head, std::uint64_t size,
                 std::uint64_t more_at = 0, const Bytes& more = {}) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0 ||
      ::pwrite(fd, head.data(), head.size(), 0) != static_cast<ssize_t>(head.size()) ||
      (!more.empty() && ::pwrite(fd, more.data(), more.size(), static_cast<off_t>(more_at)) !=
                            static_cast<ssize_t>(more.size()))) {
    std::perror(path.c_str());
    std::abort();
  }
  ::close(fd);
}

void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// An RLE8 stream of runs of 255 covering every pixel of a side × side image.
Bytes RunsCovering(int side) {
  Bytes stream;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; x += 255) {
      stream.push_back(static_cast<std::uint8_t>(std::min(255, side - x)));
      stream.push_back(static_cast<std::uint8_t>(1 + (x / 255 + y) % 3));
    }
    stream.push_back(0);
    stream.push_back(0);
  }
  stream.push_back(0);
  stream.push_back(1);
  return stream;
}

Bytes Rle8(int width, int height, Bytes stream, std::optional<std::uint32_t> image_size = {}) {
  BmpLayout s;
  s.width = width;
  s.height = height;
  s.bits_per_pixel = 8;
  s.compression = 1;
  s.palette = {0x000000, 0x204060, 0x406080, 0x6080A0};
  s.colors_used = 4;
  s.image_size = image_size;
  s.pixels = std::move(stream);
  return BuildBmp(s);
}

// The header of an uncompressed file whose pixels are a hole.
Bytes HeaderOnly(std::int32_t width, std::int32_t height, std::uint16_t bits, int colours = 0) {
  BmpLayout s;
  s.width = width;
  s.height = height;
  s.bits_per_pixel = bits;
  for (int i = 0; i < colours; ++i) s.palette.push_back(0x010101u * static_cast<std::uint32_t>(i));
  s.colors_used = static_cast<std::uint32_t>(colours);
  return BuildBmp(s);
}

struct TWorstInput {
  const char* name;
  // Writes the input into `dir` and gives the command's arguments.
  std::function<std::vector<std::string>(const std::string& dir)> make;
  std::uint64_t strip_bytes;
  std::uint64_t largest_source_bytes;
  // The size the strip file must have (compose writes dir/out.bmp); 0 for
  // info, which must print its line.
  std::uint64_t out_bytes = 0;
};

std::vector<std::string> Info(const std::string& file) {
  return {"info", file};
}
std::vector<std::string> Compose(const std::string& dir, const std::vector<std::string>& files) {
  std::vector<std::string> args = {"compose", "-o", dir + "/out.bmp"};
  args.insert(args.end(), files.begin(), files.end());
  return args;
}

// 14 + 0xFFFFFFF0 is past what the pixel offset can say: the pixel follows
// the header, 4 GiB into the file.
std::string HugeHeader(const std::string& dir) {
  const std::string file = dir + "/huge_header.bmp";
  Bytes head = HeaderOnly(1, 1, 32);
  head.resize(54);
  Put32(head, 10, 0);
  Put32(head, 14, 0xFFFFFFF0u);
  WriteSparse(file, head, 5 * kGiB, 14 + 0xFFFFFFF0ull, {1, 2, 3, 4});
  return file;
}

std::string RleClaiming4GiB(const std::string& dir) {
  const std::string file = dir + "/rle_4_gib.bmp";
  WriteSparse(file, Rle8(16, 16, {16, 1}, 0xFFFFFFFFu), 4 * kGiB + kGiB / 2);
  return file;
}

std::string Wide(const std::string& dir) {
  const std::string file = dir + "/wide.bmp";
  const Bytes head = HeaderOnly(268435456, 1, 32);
  WriteSparse(file, head, head.size() + 64);
  return file;
}

std::string ZeroAlpha32(const std::string& dir, int side) {
  const std::string file = dir + "/zero_alpha_" + std::to_string(side) + ".bmp";
  const Bytes head = HeaderOnly(side, side, 32);
  WriteSparse(file, head, head.size() + std::uint64_t{4} * side * side);
  return file;
}

std::string Palette8(const std::string& dir, int side) {
  const std::string file = dir + "/palette8_" + std::to_string(side) + ".bmp";
  const Bytes head = HeaderOnly(side, side, 8, 256);
  WriteSparse(file, head, head.size() + std::uint64_t{1} * side * side);
  return file;
}

std::string FullRle8(const std::string& dir, int side) {
  const std::string file = dir + "/full_rle8_" + std::to_string(side) + ".bmp";
  WriteFile(file, Rle8(side, side, RunsCovering(side)));
  return file;
}

// The widest PNG row the reader takes, at 8 bytes a pixel: the decoder's
// two rows of it are 32 MiB beside an 8 MiB image.
std::string WidestPngRow(const std::string& dir) {
  const std::string file = dir + "/widest_row.png";
  testkit::PngLayout png;
  png.width = std::uint32_t{1} << 21;
  png.height = 1;
  png.bit_depth = 16;
  png.samples.assign(std::size_t{png.width} * 4, 0);
  WriteFile(file, testkit::BuildPng(png));
  return file;
}

const std::vector<TWorstInput>& WorstInputs() {
  static const std::vector<TWorstInput> inputs = {
      {"info/header_of_4_GiB_in_a_5_GiB_file",
       [](const std::string& d) { return Info(HugeHeader(d)); }, 0, 4, 0},
      {"compose/header_of_4_GiB_in_a_5_GiB_file",
       [](const std::string& d) { return Compose(d, {HugeHeader(d)}); }, 4, 4, 54 + 4},
      {"info/rle8_claiming_4_GiB", [](const std::string& d) { return Info(RleClaiming4GiB(d)); }, 0,
       16 * 16 * 4, 0},
      {"compose/rle8_claiming_4_GiB",
       [](const std::string& d) { return Compose(d, {RleClaiming4GiB(d)}); }, 16 * 16 * 4,
       16 * 16 * 4, 54 + 16 * 16 * 4},
      {"info/268435456x1_in_118_bytes", [](const std::string& d) { return Info(Wide(d)); }, 0, kGiB,
       0},
      {"compose/268435456x1_in_118_bytes",
       [](const std::string& d) { return Compose(d, {Wide(d)}); }, kGiB, kGiB, 54 + kGiB},
      // The 1 GiB rule's boundary: a strip of exactly 1 GiB.
      {"compose/one_16384_square_32_bit_cell",
       [](const std::string& d) { return Compose(d, {ZeroAlpha32(d, 16384)}); }, kGiB, kGiB,
       54 + kGiB},
      {"compose/four_8192_square_rle8_cells",
       [](const std::string& d) {
         const std::string f = FullRle8(d, 8192);
         return Compose(d, {f, f, f, f});
       },
       kGiB, 256 * kMiB, 54 + kGiB},
      {"compose/png_row_of_2097152_16_bit_rgba_pixels",
       [](const std::string& d) {
         const std::string small = ZeroAlpha32(d, 1);
         return Compose(d, {small, WidestPngRow(d), small, small});
       },
       16, std::uint64_t{4} << 21, 54 + 16},
      {"info/32768_square_8_bit", [](const std::string& d) { return Info(Palette8(d, 32768)); }, 0,
       kGiB, 0},
      {"info/16384_square_rle8", [](const std::string& d) { return Info(FullRle8(d, 16384)); }, 0,
       kGiB, 0},
  };
  return inputs;
}

struct TRun {
  int status = -1;
  std::uint64_t peak_bytes = 0;
  std::string out;
};

TRun RunCli(const std::vector<std::string>& args, const std::string& out_file) {
  std::vector<std::string> strings = {GLYPHSTRIP_CLI_PATH};
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv = testkit::ExecPointers(strings);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_file.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  TRun run;
  if (error != 0) return run;
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.peak_bytes = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
  std::ifstream in(out_file, std::ios::binary);
  run.out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return run;
}

// The input's files, written by a child process, and the command's
// arguments. A spawned program's peak resident set starts from this
// process's own high-water mark, so the memory that writing an input takes
// must never be this process's.
std::optional<std::vector<std::string>> MakeInChild(const TWorstInput& input,
                                                    const std::string& dir) {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    ::close(fds[0]);
    std::string words;
    for (const std::string& arg : input.make(dir)) words += arg + '\0';
    const char* p = words.data();
    std::size_t left = words.size();
    while (left > 0) {
      const ssize_t n = ::write(fds[1], p, left);
      if (n <= 0) ::_exit(1);
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string words;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    words.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  std::vector<std::string> args;
  for (std::size_t start = 0, end; (end = words.find('\0', start)) != std::string::npos;
       start = end + 1) {
    args.push_back(words.substr(start, end - start));
  }
  return args;
}

void BM_PeakMemory(benchmark::State& state, const TWorstInput& input) {
  const std::string dir =
      TBenchFiles::Get().Output(std::string("memory-") + std::to_string(state.range(0)));
  fs::create_directories(dir);
  const std::optional<std::vector<std::string>> made = MakeInChild(input, dir);
  if (!made) {
    state.SkipWithError("the input could not be written");
    return;
  }
  const std::vector<std::string>& args = *made;
  const std::string out_file = dir + "/stdout";
  TRun first = RunCli(args, out_file);
  if (first.status != 0) {
    state.SkipWithError(("exit status " + std::to_string(first.status)).c_str());
    return;
  }
  if (input.out_bytes != 0) {
    std::error_code ec;
    if (fs::file_size(dir + "/out.bmp", ec) != input.out_bytes) {
      state.SkipWithError("the strip file has the wrong size");
      return;
    }
    fs::remove(dir + "/out.bmp");
  } else if (first.out.empty()) {
    state.SkipWithError("info printed nothing");
    return;
  }
  std::uint64_t peak = first.peak_bytes;
  for (auto _ : state) {
    const TRun run = RunCli(args, out_file);
    peak = std::max(peak, run.peak_bytes);
  }
  fs::remove_all(dir);
  const std::uint64_t rule = input.strip_bytes + input.largest_source_bytes + kSlack;
  using benchmark::Counter;
  state.counters["peak_rss"] =
      Counter(static_cast<double>(peak), Counter::kDefaults, Counter::kIs1024);
  state.counters["rule"] = Counter(static_cast<double>(rule), Counter::kDefaults, Counter::kIs1024);
  state.counters["headroom"] = Counter(static_cast<double>(rule) - static_cast<double>(peak),
                                       Counter::kDefaults, Counter::kIs1024);
}

const bool registered = [] {
  const auto& inputs = WorstInputs();
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    benchmark::RegisterBenchmark(
        (std::string("BM_PeakMemory/") + inputs[i].name).c_str(),
        [&input = inputs[i]](benchmark::State& state) { BM_PeakMemory(state, input); })
        ->Arg(static_cast<int>(i))
        ->Iterations(3)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
}  // namespace glyphstrip::bench
