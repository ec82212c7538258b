/*
 * Saves small bitmaps with known pixels to a scratch directory and compares the resulting BMP
 * files, byte by byte or pixel by pixel, with what the strip holds. Fill sets the pixels,
 * SaveToFile writes the target, and the file is read back and checked against literal headers,
 * FilePixel or the output of SaveToStream. The order of SetAlphaFormat and Fill matters, since
 * changing the mode on a filled strip rewrites its pixels. Further tests cover file modes, links,
 * refused targets, short writes and a stream that fails part way.
 */
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "composer/base/errors.h"
#include "composer/base/string_table.h"
#include "composer/bitmap/tbitmap.h"
#include "composer/bmp/bmp_writer.h"
#include "composer/image/pixel_ops.h"
#include "composer/io/atomic_file.h"
#include "testing/bmp_builder.h"
#include "testing/scratch_dir.h"
#include "testing/unprivileged.h"
#include "testing/write_seam.h"

namespace glyphstrip {
namespace {

namespace fs = std::filesystem;
using testkit::Bytes;
using Pixel = std::array<std::uint8_t, 4>;  // B, G, R, fourth byte

// A display-format strip whose pixel (x, y) is pixel(x, y).
void Fill(TBitmap& strip, int w, int h, const std::function<Pixel(int, int)>& pixel) {
  // The bytes go in as given, with no alpha arithmetic here. A strip already set to afDefined
  // therefore takes them as premultiplied values.
  strip.SetSize(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Pixel p = pixel(x, y);
      std::memcpy(strip.ScanLine(y) + x * 4, p.data(), 4);
    }
  }
}

Bytes Streamed(const TBitmap& strip) {
  std::ostringstream out;
  strip.SaveToStream(out);
  const std::string s = out.str();
  return Bytes(s.begin(), s.end());
}

Pixel FilePixel(const Bytes& file, int w, int h, int x, int y) {
  // Pixel data starts after 54 header bytes, and four-byte pixels need no row padding. Rows run
  // bottom-up: for w = 20 and h = 3, pixel (0, 0) sits at 54 + 2 · 20 · 4 = 214. A file that is
  // too short makes at() throw instead of reading past the end.
  const std::size_t at = 54 + (static_cast<std::size_t>(h - 1 - y) * w + x) * 4;
  return {file.at(at), file.at(at + 1), file.at(at + 2), file.at(at + 3)};
}

class BmpWriterTest : public ::testing::Test {
 protected:
  // Tests make the directory read-only; it must be writable to be removed.
  void TearDown() override { fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add); }
  // Names come in the iterator's own order, which is unspecified and not sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    return names;
  }

  // Members are initialised in the order declared: dir_ refers into scratch_ and target_ is built
  // from dir_, so these three must stay in this order. TearDown runs while they are still alive.
  testkit::TScratchDir scratch_;
  const fs::path& dir_ = scratch_.Path();
  const std::string target_ = (dir_ / "emotion_glyph.bmp").string();
};

TEST_F(BmpWriterTest, WritesHeadersAndRowsBottomUp) {
  TBitmap strip;  // four cells of 5 × 3
  Fill(strip, 20, 3, [](int x, int y) {
    return Pixel{std::uint8_t(x), std::uint8_t(y), std::uint8_t(x + y), std::uint8_t(255 - x)};
  });
  strip.SaveToFile(target_);
  const Bytes file = testkit::ReadFile(target_);

  // Multi-byte fields are little-endian, so 294 = 0x0126 appears as 26 01. The height is positive,
  // which in a BMP means the bottom row comes first.
  const Bytes headers = {'B', 'M', 0x26, 0x01, 0,    0,  // 54 + 4 · 20 · 3 = 294
                         0,   0,   0,    0,              // reserved
                         54,  0,   0,    0,              // pixel offset
                         40,  0,   0,    0,    20,   0, 0, 0, 3, 0, 0, 0,  // size, width, height
                         1,   0,   32,   0,                                // planes, bits
                         0,   0,   0,    0,    0xF0, 0, 0, 0,  // uncompressed, 240 bytes
                         0,   0,   0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(file.size(), 294u);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 54), headers);
  for (int y = 0; y < 3; ++y) {
    // The first row in the file is the bottom one.
    const std::size_t at = 54 + static_cast<std::size_t>(2 - y) * 80;
    EXPECT_EQ(std::memcmp(file.data() + at, strip.ScanLine(y), 80), 0) << "row " << y;
  }
  // The stream and the file must carry identical bytes; later tests rely on this when they use
  // Streamed as the expected content.
  EXPECT_EQ(Streamed(strip), file);
}

TEST_F(BmpWriterTest, UnpremultipliesACopyWhenAlphaIsDefined) {
  const std::vector<Pixel> stored = {
      {10, 20, 30, 0}, {100, 50, 25, 128}, {200, 100, 50, 100}, {7, 8, 9, 255}};
  // A = 0 is black; 100·255/128 = 199.2; 200·255/100 saturates; 50·255/100 = 127.5 rounds up.
  const std::vector<Pixel> written = {
      {0, 0, 0, 0}, {199, 100, 50, 128}, {255, 255, 128, 100}, {7, 8, 9, 255}};
  struct Row {
    TAlphaFormat mode;
    // Refers to the vectors above, which outlive the loop.
    const std::vector<Pixel>& expected;
  };
  for (const Row& row :
       {Row{afDefined, written}, Row{afIgnored, stored}, Row{afPremultiplied, stored}}) {
    TBitmap strip;
    // Set before Fill, so that the same stored bytes are used in the three modes. Set afterwards,
    // afDefined would premultiply them first.
    strip.SetAlphaFormat(row.mode);
    Fill(strip, 4, 1, [&](int x, int) { return stored[x]; });
    TBitmap preview;
    // The preview shares the strip's image, so un-premultiplying in place during the save would
    // show up in its pixels.
    preview.Assign(strip);
    strip.SaveToFile(target_);
    const Bytes file = testkit::ReadFile(target_);
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(FilePixel(file, 4, 1, x, 0), row.expected[x]) << "mode " << int(row.mode);
      Pixel held;
      // Read through const so that this loop does not ask for a writable row; the sharing check
      // below then tells about the save alone.
      std::memcpy(held.data(), std::as_const(preview).ScanLine(0) + x * 4, 4);
      EXPECT_EQ(held, stored[x]);
    }
    EXPECT_EQ(preview.SharedImage(), strip.SharedImage());
  }
}

// Chunks are cut at fixed places in the file, so rows and pixels straddle
// them; every pixel must still land at its place, un-premultiplied.
TEST_F(BmpWriterTest, StreamsStripsLargerThanOneChunk) {
  // A row is 701 · 4 = 2804 bytes and the pixels start at byte 54, which is not a multiple of
  // four. A cut at a file offset divisible by four thus falls inside a pixel.
  constexpr int kW = 701;
  constexpr int kH = 500;
  TBitmap strip;
  Fill(strip, kW, kH, [](int x, int y) {
    return Pixel{std::uint8_t(x * 7 + y), std::uint8_t(y * 3), std::uint8_t(x ^ y),
                 std::uint8_t(x + 3 * y)};
  });
  strip.SetAlphaFormat(afDefined);  // premultiplies what Fill stored
  strip.SaveToFile(target_);
  const Bytes file = testkit::ReadFile(target_);
  ASSERT_EQ(file.size(), 54u + std::size_t{kW} * kH * 4);
  EXPECT_EQ(testkit::U32At(file, 2), file.size());
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      // The expectation starts from the premultiplied bytes now held, not from Fill's formula,
      // because premultiplying rounds and the original colours cannot be recovered exactly.
      const std::uint8_t* held = std::as_const(strip).ScanLine(y) + x * 4;
      const Pixel want = {Unpremultiply(held[0], held[3]), Unpremultiply(held[1], held[3]),
                          Unpremultiply(held[2], held[3]), held[3]};
      // ASSERT stops at the first wrong pixel; EXPECT could report up to 350,500 of them.
      ASSERT_EQ(FilePixel(file, kW, kH, x, y), want) << "pixel " << x << ", " << y;
    }
  }
}

TEST_F(BmpWriterTest, SecondSaveReplacesTheFile) {
  TBitmap big;
  Fill(big, 9, 9, [](int, int) { return Pixel{1, 2, 3, 4}; });
  big.SaveToFile(target_);
  TBitmap small;
  Fill(small, 1, 1, [](int, int) { return Pixel{5, 6, 7, 8}; });
  small.SaveToFile(target_);
  EXPECT_EQ(testkit::ReadFile(target_), Streamed(small));
  // The first file had 54 + 9 · 9 · 4 = 378 bytes, so 58 shows that no tail of it survives.
  EXPECT_EQ(testkit::ReadFile(target_).size(), 58u);

  TBitmap empty;  // an empty strip still replaces the file, with nothing
  empty.SaveToFile(target_);
  EXPECT_EQ(fs::file_size(target_), 0u);
  EXPECT_TRUE(Streamed(empty).empty());
  // Three saves leave one entry, so no temporary file stays behind.
  EXPECT_EQ(Entries(), std::vector<std::string>{"emotion_glyph.bmp"});
}

TEST_F(BmpWriterTest, ConvertsOtherDepthsToTheDisplayLayout) {
  auto rgb = TImageData::Create(3, 1, 24);
  rgb->pixel_format = pf24bit;
  const std::uint8_t row[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::memcpy(rgb->Row(0), row, sizeof row);
  TBitmap b;
  b.SetAlphaFormat(afDefined);
  b.SetImage(rgb);
  b.SaveToFile(target_);
  const Bytes file = testkit::ReadFile(target_);
  // Three pixels grow from 9 bytes to 12 as each gains a fourth byte.
  ASSERT_EQ(file.size(), 54u + 12u);
  EXPECT_EQ(testkit::U16At(file, 28), 32);
  // The added alpha is 255, so un-premultiplying under afDefined leaves the colours as they were.
  EXPECT_EQ(FilePixel(file, 3, 1, 0, 0), (Pixel{1, 2, 3, 255}));
  EXPECT_EQ(FilePixel(file, 3, 1, 2, 0), (Pixel{7, 8, 9, 255}));
}

TEST_F(BmpWriterTest, NewFileGetsTheModeAPlainCreateWould) {
  TBitmap strip;
  Fill(strip, 1, 1, [](int, int) { return Pixel{0, 0, 0, 255}; });
  // A plain create asks for 0666 and the mask clears bits: 0666 without 022 is 0644, and without
  // 077 it is 0600.
  for (auto [mask, mode] : {std::pair<mode_t, mode_t>{022, 0644}, {077, 0600}, {0, 0666}}) {
    // An existing file keeps its own bits, so each save makes a new one.
    fs::remove(target_);
    // The mask belongs to the whole process, so it is put back before the assertions, where a
    // failing ASSERT_EQ would leave the test.
    const mode_t old = ::umask(mask);
    strip.SaveToFile(target_);
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(target_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, mode) << "umask " << std::oct << mask;
  }
}

TEST_F(BmpWriterTest, ReplacesTheFileALinkPointsAt) {
  const std::string real = (dir_ / "real.bmp").string();
  testkit::WriteFile(real, {1, 2, 3});
  // The relative target resolves against the link's own directory.
  fs::create_symlink("real.bmp", target_);
  TBitmap strip;
  Fill(strip, 2, 1, [](int, int) { return Pixel{9, 9, 9, 9}; });
  strip.SaveToFile(target_);
  // Renaming a new file over the link's name would turn the link into a regular file and leave
  // real.bmp with its three old bytes.
  EXPECT_TRUE(fs::is_symlink(target_));
  EXPECT_EQ(testkit::ReadFile(real), Streamed(strip));
}

struct CreateFailure {
  // Becomes the suffix of the test's name, so it must be unique and hold just letters, digits and
  // underscores.
  const char* name;
  std::function<std::string(const fs::path& dir)> prepare;  // gives the name to save to
  int error_code;
};

// GoogleTest finds this by argument-dependent lookup; without it, a failing case would be printed
// as raw bytes.
void PrintTo(const CreateFailure& c, std::ostream* os) {
  *os << c.name;
}

class SaveCreateFailureTest : public BmpWriterTest,
                              public ::testing::WithParamInterface<CreateFailure> {};

// Root passes every permission check, so the save runs as a user without
// root's privileges who owns the scratch directory and what is in it.
TEST_P(SaveCreateFailureTest, RefusesBeforeWritingAnything) {
  const CreateFailure& c = GetParam();
  // The target is prepared before ownership is handed over, so that what prepare creates is handed
  // over too, and the listing is taken last so that it includes it.
  const std::string name = c.prepare(dir_);
  testkit::GiveToUnprivileged(dir_);
  const auto before = Entries();
  TBitmap strip;
  Fill(strip, 2, 2, [](int, int) { return Pixel{1, 2, 3, 4}; });
  // Success and failure both come back as text, so a single comparison covers whether it threw and
  // with which message.
  const std::string outcome = testkit::RunUnprivileged([&]() -> std::string {
    try {
      strip.SaveToFile(name);
      return "no exception";
    } catch (const EFCreateError& e) {
      return e.Message();
    }
  });
  EXPECT_EQ(outcome, FCreateErrorMessage(ExpandFileName(name), c.error_code));
  fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
  EXPECT_EQ(Entries(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, SaveCreateFailureTest,
    ::testing::Values(CreateFailure{"directory",
                                    [](const fs::path& d) {
                                      fs::create_directory(d / "emotion_glyph.bmp");
                                      return (d / "emotion_glyph.bmp").string();
                                    },
                                    EISDIR},
                      CreateFailure{"missing_directory",
                                    [](const fs::path& d) {
                                      // The parent directory "gone" is never created.
                                      return (d / "gone" / "emotion_glyph.bmp").string();
                                    },
                                    ENOENT},
                      // As a plain create of the name would answer.
                      CreateFailure{"name_ending_in_a_slash_after_a_file",
                                    [](const fs::path& d) {
                                      testkit::WriteFile((d / "emotion_glyph.bmp").string(), {1});
                                      return (d / "emotion_glyph.bmp").string() + "/";
                                    },
                                    EISDIR},
                      CreateFailure{"read_only_file",
                                    [](const fs::path& d) {
                                      // The directory stays writable, so replacing the file by
                                      // rename would succeed; EACCES shows that the file's own
                                      // permissions are respected.
                                      const auto p = d / "emotion_glyph.bmp";
                                      testkit::WriteFile(p.string(), {1});
                                      fs::permissions(p, fs::perms::owner_read);
                                      return p.string();
                                    },
                                    EACCES},
                      CreateFailure{"read_only_directory",
                                    [](const fs::path& d) {
                                      // Replaces the directory's bits: its entries can still be
                                      // listed and reached, but no new one can be created.
                                      fs::permissions(
                                          d, fs::perms::owner_read | fs::perms::owner_exec);
                                      return (d / "emotion_glyph.bmp").string();
                                    },
                                    EACCES}),
    [](const auto& info) { return std::string(info.param.name); });

// One chunk goes out in order; many chunks go out from two threads at their
// places in the file. Either way a short write goes on where it stopped.
TEST_F(BmpWriterTest, ShortWritesAreContinued) {
  for (const auto& [w, h] : {std::pair{5, 3}, std::pair{1000, 500}}) {
    TBitmap strip;
    Fill(strip, w, h, [](int x, int y) {
      return Pixel{std::uint8_t(x), std::uint8_t(y), 1, std::uint8_t(x + y)};
    });
    strip.SetAlphaFormat(afDefined);
    // The cap is odd, so writes stop inside pixels. The larger strip's 2,000,054 bytes need at
    // least 489 writes of 4093.
    const testkit::TFaultyDisk disk({.largest_write = 4093});
    strip.SaveToFile(target_);
    EXPECT_EQ(testkit::ReadFile(target_), Streamed(strip)) << w << " x " << h;
  }
}

// A stream that takes `limit` bytes and then fails, as a full disk would.
class LimitedBuffer : public std::streambuf {
 public:
  explicit LimitedBuffer(std::size_t limit) : limit_(limit) {}

 protected:
  int_type overflow(int_type c) override {
    if (limit_ == 0) return traits_type::eof();
    --limit_;
    // not_eof keeps a character whose value equals eof from being reported as a failure.
    return traits_type::not_eof(c);
  }
  // Returning less than n is how a stream buffer reports failure, and the ostream then sets
  // badbit. With 60 bytes left, a write of 100 takes 60 and later ones take 0.
  std::streamsize xsputn(const char*, std::streamsize n) override {
    const auto taken = std::min<std::streamsize>(n, static_cast<std::streamsize>(limit_));
    limit_ -= static_cast<std::size_t>(taken);
    return taken;
  }

 private:
  std::size_t limit_;
};

TEST(BmpStreamTest, FailingStreamRaisesWriteError) {
  TBitmap strip;
  strip.SetSize(4, 4);
  // Of the 118 bytes for a 4 × 4 strip, 60 fit: the 54 header bytes and six bytes of pixels. A
  // plain ostream just sets its state bits, so the exception has to come from SaveToStream.
  LimitedBuffer buffer(60);
  std::ostream out(&buffer);
  try {
    strip.SaveToStream(out);
    FAIL() << "no exception";
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.Message(), SWriteError);
  }
}

}  // namespace
}  // namespace glyphstrip
