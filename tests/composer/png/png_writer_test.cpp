// Writing the strip as PNG: the pixels read back are the BMP save's, for
// every alpha mode and for strips that the encoder splits into pieces; the
// bytes do not depend on the cores; the save's refusals and failures.
#include "composer/png/png_writer.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "composer/base/errors.h"
#include "composer/bitmap/tbitmap.h"
#include "composer/bmp/bmp_reader.h"
#include "composer/bmp/bmp_writer.h"
#include "composer/compose/compose_glyph_strip.h"
#include "composer/png/png_filter.h"
#include "composer/png/png_reader.h"
#include "testing/bmp_builder.h"
#include "testing/fnv1a.h"
#include "testing/scratch_dir.h"
#include "testing/write_seam.h"

namespace glyphstrip {
namespace {

using testkit::Bytes;

Bytes Png(const TImageData& image, TAlphaFormat alpha) {
  Bytes out;
  WritePng(image, alpha,
           [&out](std::span<const std::uint8_t> b) { out.insert(out.end(), b.begin(), b.end()); });
  return out;
}

// A strip in the display format whose pixels come from `bgra(x, y)`.
std::shared_ptr<TImageData> Strip(int width, int height,
                                  const std::function<std::uint32_t(int, int)>& bgra) {
  auto image = TImageData::CreateDevice(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t v = bgra(x, y);
      std::memcpy(image->Row(y) + x * 4, &v, 4);
    }
  }
  return image;
}

// Premultiplied pixels as a composed strip holds them: colour ≤ alpha.
std::uint32_t Premultiplied(std::uint32_t v) {
  const std::uint32_t a = v >> 24;
  std::uint32_t out = a << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    const std::uint32_t c = (v >> shift) & 0xFF;
    out |= ((2 * c * a + 255) / 510) << shift;
  }
  return out;
}

std::uint32_t Noise(int x, int y) {
  std::uint32_t h =
      static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  return h ^ (h >> 15);
}

struct TStripCase {
  const char* name;
  int width;
  int height;
  TAlphaFormat alpha;
  std::function<std::uint32_t(int, int)> bgra;
};

void PrintTo(const TStripCase& c, std::ostream* os) {
  *os << c.name;
}

class PngRoundTripTest : public ::testing::TestWithParam<TStripCase> {};

TEST_P(PngRoundTripTest, ReadsBackTheBmpSavesPixels) {
  const TStripCase& c = GetParam();
  const auto strip = Strip(c.width, c.height, c.bgra);
  std::ostringstream bmp_stream;
  WriteBmp(*strip, c.alpha, bmp_stream);
  const std::string bmp_text = bmp_stream.str();
  const auto bmp = ReadBmp(Bytes(bmp_text.begin(), bmp_text.end()));

  const Bytes file = Png(*strip, c.alpha);
  // Signature, then IHDR: width, height, 8 bits, RGBA, not interlaced.
  ASSERT_GT(file.size(), 33u);
  EXPECT_EQ(Bytes(file.begin() + 24, file.begin() + 29), (Bytes{8, 6, 0, 0, 0}));
  const TPngImage png = ReadPng(file);
  ASSERT_EQ(png.image->pixel_format, pf32bit);
  ASSERT_EQ(png.image->width, c.width);
  ASSERT_EQ(png.image->height, c.height);
  for (int y = 0; y < c.height; ++y) {
    ASSERT_EQ(0, std::memcmp(png.image->Row(y), bmp->Row(y), static_cast<std::size_t>(c.width) * 4))
        << "row " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Strips, PngRoundTripTest,
    ::testing::Values(
        TStripCase{"premultiplied_unpremultiplied", 47, 33, afDefined,
                   [](int x, int y) { return Premultiplied(Noise(x, y)); }},
        TStripCase{"ignored_alpha_as_stored", 47, 33, afIgnored, Noise},
        TStripCase{"one_pixel", 1, 1, afDefined, [](int, int) { return 0x80402010u; }},
        // About 4 MiB of noise: pieces that stand alone.
        TStripCase{"noise_in_pieces", 1024, 1030, afIgnored, Noise},
        // As large and flat: the pieces join into one run.
        TStripCase{"flat_pieces_joined", 1024, 1030, afDefined,
                   [](int x, int) { return Premultiplied(0x80000000u | (x / 64) * 0x010203u); }},
        // Noise in the middle only: standalone pieces between joined runs.
        TStripCase{"mixed_runs", 1024, 1700, afIgnored,
                   [](int x, int y) { return y > 500 && y < 1000 ? Noise(x, y) : 0xFF00FF00u; }},
        // Rows wider than a piece.
        TStripCase{"rows_wider_than_a_piece", 600000, 3, afIgnored, Noise}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PngWriter, BytesDoNotDependOnTheCores) {
  const auto strip = Strip(
      1024, 1700, [](int x, int y) { return y > 500 && y < 1000 ? Noise(x, y) : 0xFF00FF00u; });
  const Bytes many = Png(*strip, afIgnored);
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
  const Bytes single = Png(*strip, afIgnored);
  sched_setaffinity(0, sizeof(all), &all);
  EXPECT_EQ(many, single);
}

// A strip the encoder keeps in one piece is exactly the file Pillow writes
// for the same pixels with its default settings: the same filter for every
// row (ties going to the first of none, up, sub and Paeth), the same zlib
// stream, the same chunks. Pillow is an independent oracle; the test runs
// where python3 has it (the test set installs it).
TEST(PngWriter, OnePieceStripIsPillowsFile) {
  // Debian's Python, which has Pillow, before any other on the PATH.
  const std::string python =
      std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  if (std::system((python + " -c 'import PIL' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "python3 with Pillow is not installed";
  }
  const testkit::TScratchDir dir;
  struct TOnePiece {
    const char* name;
    std::shared_ptr<TImageData> strip;
    TAlphaFormat alpha;
  };
  // The samples' strip, and strips whose rows tie between filters.
  TBitmap samples;
  {
    TStringList names;
    for (const char* name : kSourceFileNames) {
      names.Add((std::filesystem::path(GLYPHSTRIP_EXAMPLES_DIR) / name).string());
    }
    ComposeGlyphStrip(names, samples);
  }
  const std::vector<TOnePiece> cases = {
      {"samples", std::make_shared<TImageData>(samples.Image()), samples.AlphaFormat()},
      {"flat", Strip(64, 16, [](int, int) { return 0xFF336699u; }), afIgnored},
      {"stripes", Strip(40, 9, [](int x, int y) { return (x + y) % 3 == 0 ? 0xFFFFFFFFu : 0u; }),
       afDefined},
      {"noise", Strip(47, 33, Noise), afIgnored},
  };
  for (const TOnePiece& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string ours = (dir / (std::string(c.name) + ".png")).string();
    const std::string pillows = (dir / (std::string(c.name) + "_pillow.png")).string();
    SavePngFile(*c.strip, c.alpha, ours);
    const std::string resave =
        python +
        " -c 'import sys; from PIL import Image; Image.open(sys.argv[1]).save(sys.argv[2])' "
        "'" +
        ours + "' '" + pillows + "'";
    ASSERT_EQ(std::system(resave.c_str()), 0);
    EXPECT_EQ(testkit::ReadFile(ours), testkit::ReadFile(pillows));
  }
}

// A strip of several pieces has no oracle to match: its bytes are pinned,
// so that a change of the pieces' dictionaries, levels or joins shows.
TEST(PngWriter, ManyPieceStripsKeepTheirBytes) {
  struct TPinned {
    const char* name;
    int width;
    int height;
    TAlphaFormat alpha;
    std::function<std::uint32_t(int, int)> bgra;
    std::size_t size;
    std::uint64_t digest;
  };
  const std::vector<TPinned> cases = {
      {"noise_in_pieces", 1024, 1030, afIgnored, Noise, 4225038, 0x7a657197c2b5ff6cu},
      {"flat_pieces_joined", 1024, 1030, afDefined,
       [](int x, int) { return Premultiplied(0x80000000u | (x / 64) * 0x010203u); }, 6557,
       0xd6c1b9788deb85a8u},
      {"mixed_runs", 1024, 1700, afIgnored,
       [](int x, int y) { return y > 500 && y < 1000 ? Noise(x, y) : 0xFF00FF00u; }, 2055369,
       0x6c0f5ea3bb983eb5u},
      {"gradient_1024_by_2048", 1024, 2048, afDefined,
       [](int x, int y) {
         return Premultiplied(static_cast<std::uint32_t>((x ^ y) & 0xFF) << 24 |
                              static_cast<std::uint32_t>(x / 4) << 16 |
                              static_cast<std::uint32_t>(y / 8) << 8 |
                              static_cast<std::uint32_t>((x * y) >> 12 & 0xFF));
       },
       2299869, 0x0ef74e4b5715eef7u},
  };
  for (const TPinned& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes png = Png(*Strip(c.width, c.height, c.bgra), c.alpha);
    EXPECT_EQ(png.size(), c.size);
    EXPECT_EQ(testkit::Fnv1a(png), c.digest);
  }
}

TEST(PngWriter, EmptyStripWritesNothing) {
  TImageData empty;
  EXPECT_TRUE(Png(empty, afDefined).empty());
}

// A disk that fails part-way, while the strip is one run and while helpers
// compress its pieces ahead: the failure comes out once they have stopped,
// and the previous file stays.
TEST(PngWriter, FailedWriteKeepsThePreviousFile) {
  struct Row {
    const char* name;
    int width;
    int height;
    std::size_t written_before;
  };
  const std::vector<Row> rows = {
      {"one run, nothing written", 64, 64, 0},
      {"one run, in its data", 64, 64, 100},
      {"pieces, at the first", 1024, 1030, 40},
      {"pieces, past a few", 1024, 1030, std::size_t{3} << 20},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const testkit::TScratchDir dir;
    const std::string target = (dir / "strip.png").string();
    testkit::WriteFile(target, {1, 2, 3});
    const auto strip = Strip(row.width, row.height, Noise);
    {
      const testkit::TFaultyDisk disk({.written_before = row.written_before});
      EXPECT_THROW(SavePngFile(*strip, afDefined, target), EWriteError);
    }
    EXPECT_EQ(testkit::ReadFile(target), (Bytes{1, 2, 3}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
    SavePngFile(*strip, afDefined, target);
    EXPECT_EQ(testkit::ReadFile(target), Png(*strip, afDefined));
  }
}

TEST(PngWriter, ADirectoryIsRefusedBeforeAnythingIsWritten) {
  const testkit::TScratchDir dir;
  EXPECT_THROW(SavePngFile(*Strip(4, 4, Noise), afDefined, dir.Path().string()), EFCreateError);
}

// A sink that fails, as standard output does, while helpers compress ahead.
TEST(PngWriter, WhatTheSinkRaisesComesOutOnceTheHelpersStop) {
  const auto strip = Strip(1024, 1030, Noise);
  for (const std::size_t after : {std::size_t{0}, std::size_t{1} << 20}) {
    SCOPED_TRACE(after);
    std::size_t taken = 0;
    EXPECT_THROW(WritePng(*strip, afIgnored,
                          [&](std::span<const std::uint8_t> bytes) {
                            if (taken + bytes.size() > after) {
                              throw EWriteError("sink refused");
                            }
                            taken += bytes.size();
                          }),
                 EWriteError);
  }
}

struct TFilterCase {
  const char* name;
  std::size_t pixels;
  int seed;
};

class PngFilterTest : public ::testing::TestWithParam<TFilterCase> {};

TEST_P(PngFilterTest, FastFormGivesThePortableBytes) {
  const TFilterCase& c = GetParam();
  std::mt19937 random(static_cast<unsigned>(c.seed));
  const std::size_t bytes = c.pixels * 4;
  // Smooth runs, steps and extremes, so every filter wins somewhere.
  std::vector<std::uint8_t> rows(bytes * 8);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const unsigned r = random();
    rows[i] = r % 5 == 0   ? static_cast<std::uint8_t>(r >> 8)
              : r % 5 == 1 ? (r & 0x100 ? 255 : 0)
              : i >= 4     ? static_cast<std::uint8_t>(rows[i - 4] + (r >> 9) % 3)
                           : 0;
  }
  const std::vector<std::uint8_t> zeros(bytes, 0);
  std::vector<std::uint8_t> fast(bytes + 1);
  std::vector<std::uint8_t> portable(bytes + 1);
  for (std::size_t y = 0; y < 8; ++y) {
    const std::uint8_t* prior = y == 0 ? zeros.data() : &rows[(y - 1) * bytes];
    FilterRgbaRow(&rows[y * bytes], prior, bytes, fast.data());
    FilterRgbaRowPortable(&rows[y * bytes], prior, bytes, portable.data());
    ASSERT_EQ(fast, portable) << "row " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, PngFilterTest,
                         ::testing::Values(TFilterCase{"one_pixel", 1, 1},
                                           TFilterCase{"three_pixels", 3, 2},
                                           TFilterCase{"one_block", 4, 3},
                                           TFilterCase{"block_and_tail", 7, 4},
                                           TFilterCase{"wide", 1027, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace glyphstrip
