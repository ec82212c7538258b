// Reading a file holds no more than the image it makes: a header claiming
// 4 GiB is passed over, an RLE stream claiming 4 GiB is decoded from a small
// buffer, and what follows a long header is still found where it is. Each
// load runs with every allocation of 64 MiB or more refused, the slack the
// memory rule leaves beyond the images themselves (whose pixel buffers are
// mapped, not allocated, and are not limited here).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "composer/base/tstringlist.h"
#include "composer/bitmap/tbitmap.h"
#include "composer/compose/compose_glyph_strip.h"
#include "testing/allocation_faults.h"
#include "testing/bmp_builder.h"
#include "testing/pixel_probe.h"
#include "testing/scratch_dir.h"

namespace glyphstrip {
namespace {

namespace fs = std::filesystem;
using testkit::BmpLayout;
using testkit::BuildBmp;
using testkit::Bytes;
using Pixel = testkit::TPixel;
using testkit::DrawnPixel;
using testkit::StoredPixel;

constexpr std::size_t kSlack = std::size_t{64} << 20;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// A file of `size` bytes holding `pieces` at their offsets and holes (zero
// bytes that take no disk) everywhere else.
void WriteSparse(const fs::path& path, const std::vector<std::pair<std::uint64_t, Bytes>>& pieces,
                 std::uint64_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
  for (const auto& [offset, bytes] : pieces) {
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)),
              static_cast<ssize_t>(bytes.size()));
  }
  ::close(fd);
}

void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Rows of literal runs across the whole width: a stream far longer than
// the decoder's buffer, with runs cut by every possible refill.
BmpLayout LiteralRle(bool four_bit, int width, int height) {
  BmpLayout s;
  s.width = width;
  s.height = height;
  s.bits_per_pixel = four_bit ? 4 : 8;
  s.compression = four_bit ? 2 : 1;
  const int colours = four_bit ? 16 : 256;
  for (int i = 0; i < colours; ++i) s.palette.push_back(0x010203u * static_cast<std::uint32_t>(i));
  s.colors_used = static_cast<std::uint32_t>(colours);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width;) {
      const int n = std::min(255, width - x);
      s.pixels.push_back(0);
      s.pixels.push_back(static_cast<std::uint8_t>(n));
      const int bytes = four_bit ? (n + 1) / 2 : n;
      for (int i = 0; i < bytes; ++i) s.pixels.push_back(static_cast<std::uint8_t>(x + i + 7 * y));
      if (bytes % 2 != 0) s.pixels.push_back(0);
      x += n;
    }
    s.pixels.push_back(0);
    s.pixels.push_back(0);
  }
  return s;
}

// The file of layout `s` at `file`, and its bytes.
Bytes WrittenBmp(const fs::path& file, const BmpLayout& s) {
  const Bytes b = BuildBmp(s);
  testkit::WriteFile(file.string(), b);
  return b;
}

struct TBoundCase {
  const char* name;
  // Writes the file and gives its bytes when they are small enough to load
  // from memory as well, for comparison.
  std::function<std::optional<Bytes>(const fs::path& file)> make;
  std::function<void(TBitmap&)> check = {};
  friend void PrintTo(const TBoundCase& c, std::ostream* os) { *os << c.name; }
};

class BmpFileBoundTest : public ::testing::TestWithParam<TBoundCase> {
 protected:
  void TearDown() override { testkit::StopFailingAllocations(); }
  testkit::TScratchDir scratch_;
};

TEST_P(BmpFileBoundTest, LoadsWithoutHoldingWhatItDoesNotConsult) {
  const TBoundCase& c = GetParam();
  const fs::path file = scratch_ / "source.bmp";
  const std::optional<Bytes> bytes = c.make(file);
  ASSERT_FALSE(HasFatalFailure());

  TBitmap loaded;
  TBitmap strip;
  TStringList sources;
  sources.Add(file.string());
  testkit::FailAllocationsOf(kSlack);
  try {
    loaded.LoadFromFile(file.string());
    ComposeGlyphStrip(sources, strip);
  } catch (const std::exception& e) {
    testkit::StopFailingAllocations();
    FAIL() << e.what();
  }
  EXPECT_FALSE(testkit::StopFailingAllocations()) << "an allocation of 64 MiB or more";
  EXPECT_EQ(strip.Width(), loaded.Width());
  EXPECT_EQ(strip.Height(), loaded.Height());
  if (c.check) c.check(loaded);
  if (bytes) {
    TBitmap from_memory;
    from_memory.LoadFromMemory(*bytes);
    const TImageData& a = loaded.Image();
    const TImageData& b = from_memory.Image();
    ASSERT_EQ(a.pixels.size(), b.pixels.size());
    EXPECT_EQ(std::memcmp(a.pixels.data(), b.pixels.data(), a.pixels.size()), 0);
    EXPECT_EQ(a.palette, b.palette);
    EXPECT_EQ(a.masks[1].mask, b.masks[1].mask);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BmpFileBoundTest,
    ::testing::Values(
        // 14 + 0xFFFFFFF0 is past what the pixel offset can say, so the pixel
        // follows the header, 4 GiB into the file.
        TBoundCase{"header_of_4_gib_in_a_5_gib_sparse_file",
                   [](const fs::path& file) -> std::optional<Bytes> {
                     BmpLayout s;
                     s.width = 1;
                     s.height = 1;
                     s.pixel_offset = 0;
                     Bytes head = BuildBmp(s);
                     head.resize(54);
                     Put32(head, 14, 0xFFFFFFF0u);
                     WriteSparse(file, {{0, head}, {14 + 0xFFFFFFF0ull, {0x11, 0x22, 0x33, 0x44}}},
                                 5 * kGiB);
                     return std::nullopt;
                   },
                   [](TBitmap& b) {
                     EXPECT_EQ(b.Image().header_size, 0xFFFFFFF0u);
                     EXPECT_EQ(StoredPixel(b, 0, 0), (Pixel{0x11, 0x22, 0x33, 0x44}));
                   }},
        TBoundCase{"palette_after_a_header_of_1_mib",
                   [](const fs::path& file) -> std::optional<Bytes> {
                     BmpLayout s;
                     s.header_size = 1 << 20;
                     s.width = 2;
                     s.height = 1;
                     s.bits_per_pixel = 8;
                     s.palette = {0x102030, 0x405060};
                     s.colors_used = 2;
                     s.pixels = {1, 0, 0, 0};
                     return WrittenBmp(file, s);
                   },
                   [](TBitmap& b) {
                     EXPECT_EQ(DrawnPixel(b, 0, 0), (Pixel{0x60, 0x50, 0x40, 255}));
                     EXPECT_EQ(DrawnPixel(b, 1, 0), (Pixel{0x30, 0x20, 0x10, 255}));
                   }},
        TBoundCase{"masks_in_a_header_of_200000_bytes",
                   [](const fs::path& file) -> std::optional<Bytes> {
                     BmpLayout s;
                     s.header_size = 200000;
                     s.width = 3;
                     s.height = 2;
                     s.bits_per_pixel = 16;
                     s.compression = 3;
                     s.masks = std::array<std::uint32_t, 3>{0xF800, 0x07E0, 0x001F};
                     s.pixels = testkit::PackRows(
                         3, 2, 16, false, [](int x, int y) { return 0x1234u * (x + y + 1); });
                     return WrittenBmp(file, s);
                   },
                   [](TBitmap& b) { EXPECT_EQ(b.PixelFormat(), pf16bit); }},
        // The table runs across the end of the reader's first 64 KiB.
        TBoundCase{"palette_across_the_first_read",
                   [](const fs::path& file) -> std::optional<Bytes> {
                     BmpLayout s;
                     s.header_size = 65536 - 14 - 500;
                     s.width = 4;
                     s.height = 2;
                     s.bits_per_pixel = 8;
                     for (std::uint32_t i = 0; i < 256; ++i) s.palette.push_back(i * 0x010101u);
                     s.pixels = {200, 201, 202, 203, 254, 253, 252, 251};
                     return WrittenBmp(file, s);
                   },
                   [](TBitmap& b) {
                     EXPECT_EQ(DrawnPixel(b, 0, 0), (Pixel{254, 254, 254, 255}));
                   }},
        // The rest of the sparse file is zero bytes: ends of line, up to the
        // top row.
        TBoundCase{"rle8_claiming_4_gib_in_a_sparse_file",
                   [](const fs::path& file) -> std::optional<Bytes> {
                     BmpLayout s;
                     s.width = 16;
                     s.height = 16;
                     s.bits_per_pixel = 8;
                     s.compression = 1;
                     s.image_size = 0xFFFFFFFFu;
                     s.palette = {0x000000, 0xA0B0C0};
                     s.colors_used = 2;
                     s.pixels = {16, 1};
                     WriteSparse(file, {{0, BuildBmp(s)}}, 4 * kGiB + (kGiB / 2));
                     return std::nullopt;
                   },
                   [](TBitmap& b) {
                     EXPECT_EQ(StoredPixel(b, 15, 15), (Pixel{0xC0, 0xB0, 0xA0, 255}));
                     EXPECT_EQ(StoredPixel(b, 0, 14), (Pixel{0, 0, 0, 0}));
                   }},
        TBoundCase{"rle8_stream_longer_than_its_buffer",
                   [](const fs::path& file) -> std::optional<Bytes> {
                     const Bytes b = BuildBmp(LiteralRle(false, 1001, 300));
                     testkit::WriteFile(file.string(), b);
                     return b;
                   }},
        TBoundCase{"rle4_stream_longer_than_its_buffer",
                   [](const fs::path& file) -> std::optional<Bytes> {
                     const Bytes b = BuildBmp(LiteralRle(true, 1001, 600));
                     testkit::WriteFile(file.string(), b);
                     return b;
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace glyphstrip
