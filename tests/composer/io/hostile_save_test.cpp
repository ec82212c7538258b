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
#include "composer/compose.h"
#include "composer/image/tbitmap.h"
#include "composer/io/atomic_file.h"
#include "testing/bmp_builder.h"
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
// so the save has to un-premultiply, which must never touch the strip.
void ComposeStrip(TBitmap& strip, std::uint32_t tint) {
  std::vector<Bytes> sources;
  for (std::uint32_t i = 0; i < 4; ++i) {
    sources.push_back(testkit::Bmp32(kCellWidth, kCellHeight, [i, tint](int x, int y) {
      const std::uint32_t alpha = static_cast<std::uint32_t>(x + y + 1) % 255;
      return alpha << 24 | (((0x00305070u ^ tint) + i * 0x111111u) & 0x00FFFFFFu);
    }));
  }
  ComposeGlyphStrip(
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

struct TWriteFault {
  const char* name;
  std::size_t written_before;  // bytes the system takes before it fails
  int error_code;              // 0: the failing write returns 0 instead of -1
  std::size_t largest_write;   // bytes one call takes at most (short writes)
  friend void PrintTo(const TWriteFault& f, std::ostream* os) { *os << f.name; }
};

class WriteFaultTest : public HostileSaveTest, public ::testing::WithParamInterface<TWriteFault> {};

TEST_P(WriteFaultTest, KeepsThePreviousFileAndTheStrip) {
  const TWriteFault& fault = GetParam();
  TBitmap strip;
  ComposeStrip(strip, 0);
  ASSERT_EQ(strip.AlphaFormat(), afDefined);
  const Bytes pixels = Pixels(strip);
  const Bytes expected = Streamed(strip);
  ASSERT_NE(expected, previous_);

  std::size_t budget = fault.written_before;
  int calls = 0;
  {
    const testkit::TWriteSeam seam(
        [&](int fd, const void* data, std::size_t size, off_t offset) -> ssize_t {
          ++calls;
          if (budget == 0) {
            errno = fault.error_code;
            return fault.error_code == 0 ? 0 : -1;
          }
          const std::size_t n = std::min({size, budget, fault.largest_write});
          budget -= n;
          return SystemWrite(fd, data, n, offset);
        });
    try {
      strip.SaveToFile(target_);
      FAIL() << "no exception";
    } catch (const EWriteError& e) {
      EXPECT_EQ(e.Message(), SWriteError);
    }
  }
  EXPECT_GT(calls, 0);
  EXPECT_EQ(testkit::ReadFile(target_), previous_);
  EXPECT_EQ(Entries(), std::vector<std::string>{kGlyphFileName});
  EXPECT_EQ(Pixels(strip), pixels);
  EXPECT_EQ(strip.AlphaFormat(), afDefined);

  // Once the disk has room again the same strip saves whole.
  strip.SaveToFile(target_);
  EXPECT_EQ(testkit::ReadFile(target_), expected);
  EXPECT_EQ(Entries(), std::vector<std::string>{kGlyphFileName});
}

constexpr std::size_t kAnyLength = ~std::size_t{0};

INSTANTIATE_TEST_SUITE_P(
    Faults, WriteFaultTest,
    ::testing::Values(TWriteFault{"disk_full_at_once", 0, ENOSPC, kAnyLength},
                      TWriteFault{"inside_the_file_header", 9, ENOSPC, kAnyLength},
                      TWriteFault{"right_after_the_headers", 54, EIO, kAnyLength},
                      TWriteFault{"inside_the_second_chunk", (std::size_t{1} << 20) + 7, ENOSPC,
                                  kAnyLength},
                      TWriteFault{"on_the_last_byte", kFileBytes - 1, EDQUOT, kAnyLength},
                      TWriteFault{"short_writes_then_full", 70000, ENOSPC, 4096},
                      TWriteFault{"write_that_takes_nothing", 1000, 0, kAnyLength}),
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
