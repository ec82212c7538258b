// Saving a composed strip while the system fails underneath: every failure
// leaves the previous file exactly as it was, no temporary file behind, and
// the strip as the previews hold it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "composer/base/errors.h"
#include "composer/base/string_table.h"
#include "composer/bitmap/tbitmap.h"
#include "composer/compose/compose_glyph_strip.h"
#include "composer/io/atomic_file.h"
#include "testing/bmp_builder.h"
#include "testing/reference_compose.h"
#include "testing/scratch_dir.h"
#include "testing/write_seam.h"

namespace glyphstrip {
namespace {

namespace fs = std::filesystem;
using testkit::Bytes;

// Cells of 300 × 250 make a strip of 1.2 MB: more than one write.
constexpr int kCellWidth = 300;
constexpr int kCellHeight = 250;
constexpr std::size_t kFileBytes = 54 + std::size_t{4} * 4 * kCellWidth * kCellHeight;

// Four 32-bit sources with alpha: the strip is afDefined and premultiplied,
// so the save has to un-premultiply, which must never touch the strip. From
// 24-bit sources the strip's own rows are written as they are.
void ComposeStrip(TBitmap& strip, std::uint32_t tint, bool alpha = true) {
  std::vector<Bytes> sources;
  for (std::uint32_t i = 0; i < 4; ++i) {
    const auto argb = [i, tint](int x, int y) {
      const std::uint32_t alpha = static_cast<std::uint32_t>(x + y + 1) % 255;
      return alpha << 24 | (((0x00305070u ^ tint) + i * 0x111111u) & 0x00FFFFFFu);
    };
    sources.push_back(alpha ? testkit::Bmp32(kCellWidth, kCellHeight, argb)
                            : testkit::Bmp24(kCellWidth, kCellHeight, [&argb](int x, int y) {
                                return argb(x, y) & 0x00FFFFFFu;
                              }));
  }
  testkit::ComposeReference(
      4, [&sources](int i, TBitmap& work) { work.LoadFromMemory(sources[i]); }, strip);
}

Bytes Streamed(const TBitmap& strip) {
  std::ostringstream out;
  strip.SaveToStream(out);
  const std::string s = out.str();
  return Bytes(s.begin(), s.end());
}

Bytes Pixels(const TBitmap& strip) {
  const TImageData& image = strip.Image();
  return Bytes(image.pixels.data(), image.pixels.data() + image.pixels.size());
}

class HostileSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    target_ = (dir_ / kGlyphFileName).string();
    // The previous press's strip, in another colour.
    TBitmap previous;
    ComposeStrip(previous, 0x00FFFFFF);
    previous.SaveToFile(target_);
    previous_ = testkit::ReadFile(target_);
    ASSERT_EQ(previous_.size(), kFileBytes);
  }

  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  testkit::TScratchDir scratch_;
  const fs::path& dir_ = scratch_.Path();
  std::string target_;
  Bytes previous_;
};

struct TFaultCase {
  const char* name;
  testkit::TWriteFault fault;
  bool alpha = true;   // false: 24-bit sources, a strip the save writes as it is
  int most_calls = 0;  // writes the save may try at the most; 0: any number
  friend void PrintTo(const TFaultCase& c, std::ostream* os) { *os << c.name; }
};

class WriteFaultTest : public HostileSaveTest, public ::testing::WithParamInterface<TFaultCase> {};

TEST_P(WriteFaultTest, KeepsThePreviousFileAndTheStrip) {
  const TFaultCase& c = GetParam();
  TBitmap strip;
  ComposeStrip(strip, 0, c.alpha);
  ASSERT_EQ(strip.AlphaFormat(), c.alpha ? afDefined : afIgnored);
  const Bytes pixels = Pixels(strip);
  const Bytes expected = Streamed(strip);
  ASSERT_NE(expected, previous_);

  int calls = 0;
  {
    const testkit::TFaultyDisk disk(c.fault);
    try {
      strip.SaveToFile(target_);
      FAIL() << "no exception";
    } catch (const EWriteError& e) {
      EXPECT_EQ(e.Message(), SWriteError);
    }
    calls = disk.Calls();
  }
  EXPECT_GT(calls, 0);
  if (c.most_calls > 0) {
    EXPECT_LE(calls, c.most_calls);
  }
  EXPECT_EQ(testkit::ReadFile(target_), previous_);
  EXPECT_EQ(Entries(), std::vector<std::string>{kGlyphFileName});
  EXPECT_EQ(Pixels(strip), pixels);
  EXPECT_EQ(strip.AlphaFormat(), c.alpha ? afDefined : afIgnored);

  // Once the disk has room again the same strip saves whole.
  strip.SaveToFile(target_);
  EXPECT_EQ(testkit::ReadFile(target_), expected);
  EXPECT_EQ(Entries(), std::vector<std::string>{kGlyphFileName});
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WriteFaultTest,
    ::testing::Values(
        TFaultCase{"disk_full_at_once", {.written_before = 0}},
        TFaultCase{"inside_the_file_header", {.written_before = 9}},
        TFaultCase{"right_after_the_headers", {.written_before = 54, .error_code = EIO}},
        TFaultCase{"inside_the_second_chunk", {.written_before = (std::size_t{1} << 20) + 7}},
        TFaultCase{"on_the_last_byte", {.written_before = kFileBytes - 1, .error_code = EDQUOT}},
        TFaultCase{"short_writes_then_full", {.written_before = 70000, .largest_write = 4096}},
        TFaultCase{"write_that_takes_nothing", {.written_before = 1000, .error_code = 0}},
        // The strip's own rows, written without a conversion.
        TFaultCase{"rows_as_they_are", {.written_before = 3u << 18}, false},
        // Two parts write bands at once (54 rows of 4800 bytes each, the
        // first with the headers): after one band's bytes every write fails,
        // whichever part wrote first, and each part stops at its next band.
        TFaultCase{"after_the_first_of_two_parts", {.written_before = 54 * 4800}, true, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostileSaveTest, DirectoryTargetIsRefusedBeforeAnythingIsConverted) {
  fs::remove(target_);
  fs::create_directory(target_);
  TBitmap strip;
  ComposeStrip(strip, 0);
  const Bytes pixels = Pixels(strip);
  int calls = 0;
  const testkit::TWriteSeam seam([&calls](int, const void*, std::size_t size, off_t) -> ssize_t {
    ++calls;
    return static_cast<ssize_t>(size);
  });
  try {
    strip.SaveToFile(target_);
    FAIL() << "no exception";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), FCreateErrorMessage(target_, EISDIR));
  }
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(Pixels(strip), pixels);
  EXPECT_EQ(Entries(), std::vector<std::string>{kGlyphFileName});
  EXPECT_TRUE(fs::is_empty(target_));
}

}  // namespace
}  // namespace glyphstrip
