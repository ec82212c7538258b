// Reading PNG files: every colour type and depth against the rules for its
// pixels (high byte of 16 bits, exact scaling of low grey depths, tRNS,
// palette lookups, interlacing), and the malformed files with their errors.
#include "composer/png/png_reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "composer/base/errors.h"
#include "composer/base/string_table.h"
#include "composer/io/source_bytes.h"
#include "composer/png/png_source.h"
#include "testing/png_builder.h"
#include "testing/scratch_dir.h"

namespace glyphstrip {
namespace {

using testkit::Bytes;
using testkit::PngChannels;
using testkit::PngChunk;
using testkit::PngLayout;

// Samples spread over the whole range of the depth, different in every
// channel and pixel.
PngLayout Image(std::uint32_t width, std::uint32_t height, std::uint8_t depth,
                std::uint8_t color_type) {
  PngLayout png;
  png.width = width;
  png.height = height;
  png.bit_depth = depth;
  png.color_type = color_type;
  const int channels = PngChannels(color_type);
  const std::uint32_t range = 1u << depth;
  for (std::uint32_t i = 0; i < width * height * static_cast<std::uint32_t>(channels); ++i) {
    png.samples.push_back(static_cast<std::uint16_t>((i * 2654435761u >> 5) % range));
  }
  return png;
}

PngLayout Interlaced(PngLayout png) {
  png.interlace = 1;
  return png;
}

// A palette of `entries` colours and indices over every value the depth
// holds, so that some lie past the palette when it is short.
PngLayout Indexed(std::uint32_t width, std::uint32_t height, std::uint8_t depth,
                  std::size_t entries) {
  PngLayout png = Image(width, height, depth, 3);
  for (std::size_t i = 0; i < entries; ++i) {
    png.palette.insert(png.palette.end(), {static_cast<std::uint8_t>(i * 11 + 3),
                                           static_cast<std::uint8_t>(255 - i * 7),
                                           static_cast<std::uint8_t>(i * 29 + 100)});
  }
  return png;
}

// tRNS for grey or RGB naming the first pixel's colour, so it occurs.
PngLayout WithColourKey(PngLayout png) {
  const int channels = PngChannels(png.color_type);
  Bytes trns;
  for (int c = 0; c < channels; ++c) {
    trns.push_back(static_cast<std::uint8_t>(png.samples[c] >> 8));
    trns.push_back(static_cast<std::uint8_t>(png.samples[c]));
  }
  png.trns = trns;
  return png;
}

// The same key with a bit above the depth's range set: its low bits name
// the first pixel's colour, the key itself no colour the pixels can hold.
PngLayout KeyOutOfRange(PngLayout png) {
  png = WithColourKey(std::move(png));
  (*png.trns)[0] |= 0x01;
  return png;
}

PngLayout WithTrns(PngLayout png, Bytes trns) {
  png.trns = std::move(trns);
  return png;
}

PngLayout WithChunks(PngLayout png, std::vector<PngChunk> before, std::vector<PngChunk> after) {
  png.before_idat = std::move(before);
  png.after_idat = std::move(after);
  return png;
}

PngLayout SplitIdat(PngLayout png, std::size_t piece) {
  png.idat_piece = piece;
  return png;
}

std::uint8_t Scale(std::uint16_t v, int depth) {
  if (depth == 16) return static_cast<std::uint8_t>(v >> 8);
  return static_cast<std::uint8_t>(v * 255 / ((1 << depth) - 1));
}

std::uint16_t Big16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

// The pixel the rules give, as 0xAARRGGBB.
std::uint32_t ExpectedPixel(const PngLayout& png, std::uint32_t x, std::uint32_t y) {
  const int channels = PngChannels(png.color_type);
  const std::uint16_t* s = &png.samples[(std::size_t{y} * png.width + x) * channels];
  const int d = png.bit_depth;
  std::uint32_t r = 0, g = 0, b = 0, a = 255;
  switch (png.color_type) {
    case 0:
      r = g = b = Scale(s[0], d);
      if (png.trns && s[0] == Big16(*png.trns, 0)) a = 0;
      break;
    case 2:
      r = Scale(s[0], d);
      g = Scale(s[1], d);
      b = Scale(s[2], d);
      if (png.trns && s[0] == Big16(*png.trns, 0) && s[1] == Big16(*png.trns, 2) &&
          s[2] == Big16(*png.trns, 4)) {
        a = 0;
      }
      break;
    case 3:
      if (std::size_t{s[0]} * 3 < png.palette.size()) {
        r = png.palette[s[0] * 3];
        g = png.palette[s[0] * 3 + 1];
        b = png.palette[s[0] * 3 + 2];
      }
      if (png.trns && s[0] < png.trns->size()) a = (*png.trns)[s[0]];
      break;
    case 4:
      r = g = b = Scale(s[0], d);
      a = Scale(s[1], d);
      break;
    case 6:
      r = Scale(s[0], d);
      g = Scale(s[1], d);
      b = Scale(s[2], d);
      a = Scale(s[3], d);
      break;
  }
  return a << 24 | r << 16 | g << 8 | b;
}

struct TDecodeCase {
  const char* name;
  PngLayout png;
  bool alpha;  // composed as pf32bit rather than pf24bit
};

void PrintTo(const TDecodeCase& c, std::ostream* os) {
  *os << c.name;
}

class PngDecodeTest : public ::testing::TestWithParam<TDecodeCase> {};

TEST_P(PngDecodeTest, EveryPixelFollowsTheRules) {
  const TDecodeCase& c = GetParam();
  const TPngImage png = ReadPng(testkit::BuildPng(c.png));
  const TImageData& image = *png.image;
  ASSERT_EQ(image.width, static_cast<std::int32_t>(c.png.width));
  ASSERT_EQ(image.height, static_cast<std::int32_t>(c.png.height));
  EXPECT_EQ(image.pixel_format, c.alpha ? pf32bit : pf24bit);
  EXPECT_EQ(image.bits_per_pixel, c.alpha ? 32 : 24);
  EXPECT_EQ(image.stride % 4, 0u);
  EXPECT_EQ(png.header.bit_depth, c.png.bit_depth);
  EXPECT_EQ(png.header.color_type, c.png.color_type);
  EXPECT_EQ(png.header.interlaced, c.png.interlace != 0);
  EXPECT_EQ(png.header.has_transparency, c.png.trns.has_value());
  const int bytes = c.alpha ? 4 : 3;
  for (std::uint32_t y = 0; y < c.png.height; ++y) {
    const std::uint8_t* row = image.Row(static_cast<std::int32_t>(y));
    for (std::uint32_t x = 0; x < c.png.width; ++x) {
      const std::uint8_t* p = row + x * bytes;
      const std::uint32_t want = ExpectedPixel(c.png, x, y);
      std::uint32_t got = std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
      got |= (c.alpha ? std::uint32_t{p[3]} : 255u) << 24;
      ASSERT_EQ(got, want) << "pixel (" << x << ", " << y << ")";
    }
  }
}

const PngChunk kGamma = {"gAMA", {0, 0, 0x27, 0x10}};  // 0.1: visible if applied
const PngChunk kSrgb = {"sRGB", {0}};
const PngChunk kText = {"tEXt", {'k', 0, 'v'}};
const PngChunk kPrivate = {"prVt", Bytes(100000, 0x55)};

PngChunk CompressedProfile() {
  // An iCCP whose profile inflates to 16 MiB, past the decoder's own chunk
  // limits: dropped, never inflated.
  const Bytes zeros(std::size_t{16} << 20, 0);
  uLongf size = compressBound(zeros.size());
  Bytes packed(size);
  compress2(packed.data(), &size, zeros.data(), zeros.size(), 9);
  packed.resize(size);
  Bytes data = {'p', 0, 0};
  data.insert(data.end(), packed.begin(), packed.end());
  return {"iCCP", data};
}

INSTANTIATE_TEST_SUITE_P(
    ColourTypesAndDepths, PngDecodeTest,
    ::testing::Values(
        TDecodeCase{"grey1", Image(13, 5, 1, 0), false},
        TDecodeCase{"grey2", Image(13, 5, 2, 0), false},
        TDecodeCase{"grey4", Image(13, 5, 4, 0), false},
        TDecodeCase{"grey8", Image(13, 5, 8, 0), false},
        TDecodeCase{"grey16", Image(13, 5, 16, 0), false},
        TDecodeCase{"grey2_trns", WithColourKey(Image(13, 5, 2, 0)), true},
        TDecodeCase{"grey8_trns", WithColourKey(Image(13, 5, 8, 0)), true},
        TDecodeCase{"grey16_trns", WithColourKey(Image(13, 5, 16, 0)), true},
        TDecodeCase{"grey2_trns_key_out_of_range", KeyOutOfRange(Image(13, 5, 2, 0)), true},
        TDecodeCase{"rgb8_trns_key_out_of_range", KeyOutOfRange(Image(7, 6, 8, 2)), true},
        TDecodeCase{"rgb8", Image(7, 6, 8, 2), false},
        TDecodeCase{"rgb16", Image(7, 6, 16, 2), false},
        TDecodeCase{"rgb8_trns", WithColourKey(Image(7, 6, 8, 2)), true},
        TDecodeCase{"rgb16_trns", WithColourKey(Image(7, 6, 16, 2)), true},
        TDecodeCase{"palette1", Indexed(13, 5, 1, 2), false},
        TDecodeCase{"palette2", Indexed(13, 5, 2, 4), false},
        TDecodeCase{"palette4", Indexed(13, 5, 4, 16), false},
        TDecodeCase{"palette8", Indexed(9, 9, 8, 256), false},
        TDecodeCase{"palette8_trns_shorter", WithTrns(Indexed(9, 9, 8, 256), {0, 80, 255, 7}),
                    true},
        TDecodeCase{"palette4_index_past_palette_black", Indexed(13, 5, 4, 5), false},
        TDecodeCase{"palette4_trns_past_palette", WithTrns(Indexed(13, 5, 4, 5), {9, 0, 200}),
                    true},
        TDecodeCase{"grey_alpha8", Image(7, 6, 8, 4), true},
        TDecodeCase{"grey_alpha16", Image(7, 6, 16, 4), true},
        TDecodeCase{"rgba8", Image(7, 6, 8, 6), true},
        TDecodeCase{"rgba16", Image(7, 6, 16, 6), true},
        TDecodeCase{"rgba8_1x1", Image(1, 1, 8, 6), true},
        TDecodeCase{"interlaced_rgba8", Interlaced(Image(13, 11, 8, 6)), true},
        TDecodeCase{"interlaced_rgb16", Interlaced(Image(13, 11, 16, 2)), false},
        TDecodeCase{"interlaced_grey1", Interlaced(Image(13, 11, 1, 0)), false},
        TDecodeCase{"interlaced_palette2_trns", Interlaced(WithTrns(Indexed(13, 11, 2, 4), {0})),
                    true},
        TDecodeCase{"interlaced_3x2_empty_passes", Interlaced(Image(3, 2, 8, 6)), true},
        TDecodeCase{"interlaced_1x1", Interlaced(Image(1, 1, 8, 2)), false},
        TDecodeCase{"colour_chunks_not_applied",
                    WithChunks(Image(7, 6, 8, 2), {kGamma, kSrgb, kText, kPrivate}, {kText}),
                    false},
        TDecodeCase{"compressed_profile_dropped",
                    WithChunks(Image(7, 6, 8, 6), {CompressedProfile()}, {}), true},
        TDecodeCase{"idat_in_pieces", SplitIdat(Image(13, 5, 8, 6), 7), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PngDecode, ZeroAlphaStaysTransparent) {
  // A BMP whose fourth bytes are all zero is taken as opaque; a PNG's alpha
  // is never padding.
  PngLayout png = Image(5, 4, 8, 6);
  for (std::size_t i = 3; i < png.samples.size(); i += 4) png.samples[i] = 0;
  const TPngImage image = ReadPng(testkit::BuildPng(png));
  for (std::int32_t y = 0; y < 4; ++y) {
    for (std::int32_t x = 0; x < 5; ++x) EXPECT_EQ(image.image->Row(y)[x * 4 + 3], 0);
  }
}

TEST(PngDecode, ExtraInflatedDataIsNotDecoded) {
  // The zlib stream holds a megabyte more than the 2 × 2 image: the decoder
  // stops at the image's end.
  PngLayout png = Image(2, 2, 8, 6);
  Bytes scanlines = testkit::PngScanlines(png);
  scanlines.resize(scanlines.size() + (std::size_t{1} << 20), 0xAB);
  Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const PngChunk& chunk :
       {PngChunk{"IHDR", testkit::PngIhdr(2, 2, 8, 6, 0)},
        PngChunk{"IDAT", testkit::ZlibStored(scanlines)}, PngChunk{"IEND", {}}}) {
    const Bytes b = testkit::PngChunkBytes(chunk);
    file.insert(file.end(), b.begin(), b.end());
  }
  const TPngImage image = ReadPng(file);
  EXPECT_EQ(image.image->Row(1)[4 + 3], ExpectedPixel(png, 1, 1) >> 24);
}

// A valid file's bytes with one change.
Bytes Valid() {
  return testkit::BuildPng(Image(6, 4, 8, 6));
}
Bytes Cut(Bytes b, std::size_t size) {
  b.resize(size);
  return b;
}
Bytes Flip(Bytes b, std::size_t at) {
  b[at] ^= 0x01;
  return b;
}
Bytes From(std::vector<PngChunk> chunks) {
  Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const PngChunk& chunk : chunks) {
    const Bytes b = testkit::PngChunkBytes(chunk);
    file.insert(file.end(), b.begin(), b.end());
  }
  return file;
}
PngChunk Ihdr(std::uint32_t w, std::uint32_t h, std::uint8_t depth, std::uint8_t type) {
  return {"IHDR", testkit::PngIhdr(w, h, depth, type, 0)};
}
PngChunk Idat(const PngLayout& png) {
  return {"IDAT", testkit::ZlibStored(testkit::PngScanlines(png))};
}
const PngChunk kIend = {"IEND", {}};
// Offsets in Valid(): IHDR's data at 16, its CRC at 29, IDAT's header at 33.
constexpr std::size_t kIdatData = 41;

// A valid image whose zlib stream is cut in two IDAT chunks with a PLTE
// between them.
// The image data cut in two IDATs with `between` between them.
Bytes IdatInTwoRuns(PngChunk between) {
  const Bytes z = Idat(Image(6, 4, 8, 6)).data;
  return From({Ihdr(6, 4, 8, 6),
               {"IDAT", Bytes(z.begin(), z.begin() + 20)},
               std::move(between),
               {"IDAT", Bytes(z.begin() + 20, z.end())},
               kIend});
}

// What follows the image's rows is read past the decoder: checked, never
// inflated, so that data no row needs costs one pass over its bytes. Here
// the 4 × 4 image's zlib stream goes on past its rows with 32 MiB of zeros
// deflated into some 32 KiB, the shape of a decompression bomb.
TEST(PngDecode, WhatFollowsTheRowsIsNeverHandedToTheDecoder) {
  PngLayout png = Image(4, 4, 8, 6);
  Bytes raw = testkit::PngScanlines(png);
  raw.resize(raw.size() + (std::size_t{32} << 20), 0);
  Bytes stream(compressBound(raw.size()));
  uLongf stream_size = stream.size();
  ASSERT_EQ(compress2(stream.data(), &stream_size, raw.data(), raw.size(), 9), Z_OK);
  stream.resize(stream_size);
  const Bytes file = From({Ihdr(4, 4, 8, 6), {"IDAT", stream}, kIend});
  TPngSource source(std::make_unique<TMemoryBytes>(file));
  source.DecodeAll();
  // The signature, IHDR, IDAT's header and the 8 KiB the decoder reads at a
  // time are the most it may have had: far less than the stream.
  ASSERT_GT(stream.size(), std::size_t{3} * 8192);
  EXPECT_LE(source.DecoderBytes(), 8 + 25 + 8 + 8192);
  // A bad CRC of the chunk it never read to its end is still found.
  Bytes broken = file;
  broken[file.size() - 12 - 5] ^= 1;
  TPngSource broken_source(std::make_unique<TMemoryBytes>(broken));
  EXPECT_THROW(broken_source.DecodeAll(), EInvalidGraphic);
}

struct TErrorCase {
  const char* name;
  Bytes file;
  const char* error;
};

void PrintTo(const TErrorCase& c, std::ostream* os) {
  *os << c.name;
}

class PngErrorTest : public ::testing::TestWithParam<TErrorCase> {};

TEST_P(PngErrorTest, RaisesWithItsMessage) {
  const TErrorCase& c = GetParam();
  try {
    ReadPng(c.file);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.ClassName(), c.error);
    const std::string name = c.error;
    if (name == "EReadError") {
      EXPECT_EQ(e.Message(), SReadError);
    }
    if (name == "EInvalidGraphic") {
      EXPECT_EQ(e.Message(), SInvalidBitmap);
    }
    if (name == "EOSError") {
      EXPECT_EQ(dynamic_cast<const EOSError&>(e).ErrorCode(), ENOMEM);
      EXPECT_EQ(e.Message(), OSErrorMessage(ENOMEM));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Malformed, PngErrorTest,
    ::testing::Values(
        TErrorCase{"bad_signature", Flip(Valid(), 1), "EInvalidGraphic"},
        TErrorCase{"shorter_than_signature", Cut(Valid(), 5), "EInvalidGraphic"},
        TErrorCase{"signature_only", Cut(Valid(), 8), "EReadError"},
        TErrorCase{"ends_in_ihdr", Cut(Valid(), 20), "EReadError"},
        TErrorCase{"ends_in_idat", Cut(Valid(), kIdatData + 20), "EReadError"},
        TErrorCase{"ends_before_iend", Cut(Valid(), Valid().size() - 12), "EReadError"},
        TErrorCase{"ends_in_dropped_chunk",
                   Cut(From({Ihdr(6, 4, 8, 6), {"tEXt", Bytes(5000, 'a')}}), 2000), "EReadError"},
        TErrorCase{"bad_ihdr_crc", Flip(Valid(), 29), "EInvalidGraphic"},
        TErrorCase{"bad_idat_crc", Flip(Valid(), kIdatData + 10), "EInvalidGraphic"},
        TErrorCase{
            "bad_crc_in_dropped_chunk",
            From({Ihdr(6, 4, 8, 6), {"tEXt", {'k', 0, 'v'}, 1234}, Idat(Image(6, 4, 8, 6)), kIend}),
            "EInvalidGraphic"},
        // tRNS reaches the decoder, which must not take an ancillary
        // chunk's bad CRC as a reason to drop it quietly.
        TErrorCase{"bad_crc_in_trns",
                   From({Ihdr(6, 4, 8, 2),
                         {"tRNS", {0, 1, 0, 2, 0, 3}, 1234},
                         Idat(Image(6, 4, 8, 2)),
                         kIend}),
                   "EInvalidGraphic"},
        TErrorCase{"bad_crc_in_iend",
                   From({Ihdr(6, 4, 8, 6), Idat(Image(6, 4, 8, 6)), {"IEND", {}, 1234}}),
                   "EInvalidGraphic"},
        TErrorCase{
            "first_chunk_not_ihdr",
            From({{"tEXt", {'k', 0, 'v'}}, Ihdr(6, 4, 8, 6), Idat(Image(6, 4, 8, 6)), kIend}),
            "EInvalidGraphic"},
        TErrorCase{"private_chunk_before_ihdr",
                   From({{"prVt", {1, 2}}, Ihdr(6, 4, 8, 6), Idat(Image(6, 4, 8, 6)), kIend}),
                   "EInvalidGraphic"},
        TErrorCase{"iend_with_data",
                   From({Ihdr(6, 4, 8, 6), Idat(Image(6, 4, 8, 6)), {"IEND", {0}}}),
                   "EInvalidGraphic"},
        TErrorCase{
            "palette_of_no_whole_entries_in_rgb",
            From({Ihdr(6, 4, 8, 2), {"PLTE", Bytes(100, 7)}, Idat(Image(6, 4, 8, 2)), kIend}),
            "EInvalidGraphic"},
        TErrorCase{"empty_palette",
                   From({Ihdr(6, 4, 8, 3), {"PLTE", {}}, Idat(Image(6, 4, 8, 3)), kIend}),
                   "EInvalidGraphic"},
        TErrorCase{"unknown_critical_chunk_after_idat",
                   From({Ihdr(6, 4, 8, 6), Idat(Image(6, 4, 8, 6)), {"CRIT", {1}}, kIend}),
                   "EInvalidGraphic"},
        // What follows the image is checked without the decoder, by the same
        // rules.
        TErrorCase{
            "bad_crc_in_an_idat_after_the_image",
            From({Ihdr(6, 4, 8, 6), Idat(Image(6, 4, 8, 6)), {"IDAT", {1, 2, 3}, 1234}, kIend}),
            "EInvalidGraphic"},
        TErrorCase{
            "bad_crc_in_a_text_chunk_after_the_image",
            From({Ihdr(6, 4, 8, 6), Idat(Image(6, 4, 8, 6)), {"tEXt", {'k', 0, 'v'}, 1234}, kIend}),
            "EInvalidGraphic"},
        TErrorCase{"ihdr_after_the_image",
                   From({Ihdr(6, 4, 8, 6), Idat(Image(6, 4, 8, 6)), Ihdr(6, 4, 8, 6), kIend}),
                   "EInvalidGraphic"},
        TErrorCase{
            "ends_in_a_chunk_after_the_image",
            Cut(From({Ihdr(6, 4, 8, 6), Idat(Image(6, 4, 8, 6)), {"tEXt", Bytes(100, 'a')}, kIend}),
                Valid().size() - 12 + 50),
            "EReadError"},
        TErrorCase{"idat_in_two_runs", IdatInTwoRuns({"PLTE", Bytes(6, 1)}), "EInvalidGraphic"},
        // The chunk between is dropped before the decoder sees it; the runs
        // are still two.
        TErrorCase{"idat_runs_split_by_a_text_chunk", IdatInTwoRuns({"tEXt", {'k', 0, 'v'}}),
                   "EInvalidGraphic"},
        TErrorCase{"bit_depth_3", From({Ihdr(6, 4, 3, 0), kIend}), "EInvalidGraphic"},
        TErrorCase{"rgb_depth_4", From({Ihdr(6, 4, 4, 2), kIend}), "EInvalidGraphic"},
        TErrorCase{"colour_type_5", From({Ihdr(6, 4, 8, 5), kIend}), "EInvalidGraphic"},
        TErrorCase{"zero_width", From({Ihdr(0, 4, 8, 6), kIend}), "EInvalidGraphic"},
        TErrorCase{"width_2_to_the_31", From({Ihdr(0x80000000u, 1, 8, 6), kIend}),
                   "EInvalidGraphic"},
        TErrorCase{"palette_type_without_plte",
                   From({Ihdr(6, 4, 8, 3), Idat(Image(6, 4, 8, 3)), kIend}), "EInvalidGraphic"},
        TErrorCase{"unknown_critical_chunk",
                   From({Ihdr(6, 4, 8, 6), {"CRIT", {1}}, Idat(Image(6, 4, 8, 6)), kIend}),
                   "EInvalidGraphic"},
        TErrorCase{"chunk_type_not_letters",
                   From({Ihdr(6, 4, 8, 6), {"te1t", {1}}, Idat(Image(6, 4, 8, 6)), kIend}),
                   "EInvalidGraphic"},
        TErrorCase{"bad_zlib_header", From({Ihdr(6, 4, 8, 6), {"IDAT", {0x78, 0x02, 0, 0}}, kIend}),
                   "EInvalidGraphic"},
        TErrorCase{"zlib_stream_too_short",
                   From({Ihdr(6, 4, 8, 6), {"IDAT", testkit::ZlibStored(Bytes(10, 0))}, kIend}),
                   "EInvalidGraphic"},
        TErrorCase{"filter_type_5",
                   From({Ihdr(1, 1, 8, 0), {"IDAT", testkit::ZlibStored({5, 0})}, kIend}),
                   "EInvalidGraphic"},
        // 2^14 × 2^14 × 4 bytes is exactly the 1 GiB rule; one row more breaks it.
        TErrorCase{"huge_declared_size", From({Ihdr(16384, 16385, 8, 6)}), "EOSError"},
        TErrorCase{"huge_rgb_at_its_32_bit_size", From({Ihdr(16384, 16385, 8, 2)}), "EOSError"},
        TErrorCase{"huge_size_before_a_bad_chunk", From({Ihdr(65535, 65535, 1, 0), {"CRIT", {}}}),
                   "EOSError"},
        // The decoder's two rows of a wider image would pass 32 MiB, however
        // small the image; 2^21 pixels still load (PngWideRow below).
        TErrorCase{"row_of_2_to_the_21_plus_1_pixels", From({Ihdr((1u << 21) + 1, 1, 8, 0)}),
                   "EOSError"}),
    [](const auto& info) { return std::string(info.param.name); });

// A single 16-bit RGBA row of the widest width, dark but for its last pixel.
TEST(PngWideRow, RowOfTheWidestWidthLoads) {
  PngLayout png;
  png.width = std::uint32_t{1} << 21;
  png.height = 1;
  png.bit_depth = 16;
  png.samples.assign(std::size_t{png.width} * 4, 0);
  const std::size_t last = png.samples.size() - 4;
  png.samples[last] = 0xABCD;      // red
  png.samples[last + 3] = 0x80FF;  // alpha
  const TPngImage image = ReadPng(testkit::BuildPng(png));
  ASSERT_EQ(image.image->width, static_cast<std::int32_t>(png.width));
  ASSERT_EQ(image.image->height, 1);
  const std::uint8_t* pixel = image.image->Row(0) + (std::size_t{png.width} - 1) * 4;
  EXPECT_EQ((std::array<int, 4>{pixel[0], pixel[1], pixel[2], pixel[3]}),
            (std::array<int, 4>{0, 0, 0xAB, 0x80}));
}

TEST(PngFile, ReadsAsInMemory) {
  const testkit::TScratchDir dir;
  const PngLayout png = Interlaced(Image(13, 11, 16, 6));
  const Bytes bytes = testkit::BuildPng(png);
  testkit::WriteFile(dir / "a.png", bytes);
  EXPECT_TRUE(IsPngFile(dir / "a.png"));
  const TPngImage from_file = ReadPngFile(dir / "a.png");
  const TPngImage from_memory = ReadPng(bytes);
  ASSERT_EQ(from_file.image->pixels.size(), from_memory.image->pixels.size());
  EXPECT_EQ(0, std::memcmp(from_file.image->pixels.data(), from_memory.image->pixels.data(),
                           from_memory.image->pixels.size()));
}

TEST(PngFile, KindIsToldBySignatureNotName) {
  const testkit::TScratchDir dir;
  testkit::WriteFile(dir / "picture.bmp", Valid());
  testkit::WriteFile(dir / "picture.png", Bytes{'B', 'M', 0, 0});
  testkit::WriteFile(dir / "short.png", Cut(Valid(), 7));
  EXPECT_TRUE(IsPngFile(dir / "picture.bmp"));
  EXPECT_FALSE(IsPngFile(dir / "picture.png"));
  EXPECT_FALSE(IsPngFile(dir / "short.png"));
  EXPECT_FALSE(IsPngFile(dir / "missing.png"));
}

TEST(PngFile, OpenFailuresNameTheFullPath) {
  const testkit::TScratchDir dir;
  EXPECT_THROW(ReadPngFile(dir / "missing.png"), EFOpenError);
  try {
    ReadPngFile(dir.Path().string());
    FAIL() << "a directory was read";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), FOpenErrorMessage(dir.Path().string(), EISDIR));
  }
}

TEST(PngFile, FileCutShortIsAReadError) {
  const testkit::TScratchDir dir;
  testkit::WriteFile(dir / "cut.png", Cut(Valid(), kIdatData + 20));
  EXPECT_THROW(ReadPngFile(dir / "cut.png"), EReadError);
}

}  // namespace
}  // namespace glyphstrip
