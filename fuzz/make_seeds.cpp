// Writes the fuzz seed corpus: every BMP variant the reader accepts, built
// by the tests' own builder (and PNG and SVG sources by theirs), each paired
// with a second image and a trailer (where the first image ends, then the
// mode byte) as the harness reads it.
#include <zlib.h>

#include <array>
#include <cstdint>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "composer/image/image_data.h"
#include "composer/png/png_writer.h"
#include "testing/bmp_builder.h"
#include "testing/png_builder.h"
#include "testing/svg_builder.h"

namespace {

namespace fs = std::filesystem;
using glyphstrip::testkit::BmpLayout;
using glyphstrip::testkit::BuildBmp;
using glyphstrip::testkit::Bytes;
using glyphstrip::testkit::PackRows;

struct TSeed {
  std::string name;
  Bytes bytes;
};

std::vector<std::uint32_t> Palette(std::size_t n) {
  std::vector<std::uint32_t> p;
  for (std::size_t i = 0; i < n; ++i) {
    p.push_back(static_cast<std::uint32_t>((i * 0x3B) & 0xFF) << 16 |
                static_cast<std::uint32_t>((i * 0x65) & 0xFF) << 8 |
                static_cast<std::uint32_t>((i * 0x1F) & 0xFF));
  }
  return p;
}

// An odd size, so that every depth pads its rows.
constexpr int kW = 5;
constexpr int kH = 3;

std::uint32_t Pattern(int x, int y) {
  return static_cast<std::uint32_t>(x * 37 + y * 101) * 0x01010101u ^ 0x5A3C96F0u;
}

Bytes Uncompressed(std::uint32_t header_size, std::uint16_t bits, bool top_down,
                   std::size_t palette_entries = 0) {
  BmpLayout s;
  s.header_size = header_size;
  s.width = kW;
  s.height = top_down ? -kH : kH;
  s.bits_per_pixel = bits;
  s.palette = Palette(palette_entries);
  const std::uint32_t index_mask = bits < 32 ? (1u << bits) - 1 : 0xFFFFFFFFu;
  s.pixels = PackRows(kW, kH, bits, top_down,
                      [index_mask](int x, int y) { return Pattern(x, y) & index_mask; });
  return BuildBmp(s);
}

Bytes BitFields(std::uint32_t header_size, std::uint16_t bits, std::array<std::uint32_t, 3> masks,
                std::uint32_t alpha_mask = 0) {
  return BuildBmp({.header_size = header_size,
                   .width = kW,
                   .height = kH,
                   .bits_per_pixel = bits,
                   .compression = 3,
                   .masks = masks,
                   .alpha_mask = alpha_mask,
                   .pixels = PackRows(kW, kH, bits, false, Pattern)});
}

Bytes Rle(std::uint16_t bits, Bytes stream, int width = 6, int height = 4) {
  return BuildBmp({.width = width,
                   .height = height,
                   .bits_per_pixel = bits,
                   .compression = bits == 8 ? 1u : 2u,
                   .colors_used = bits == 8 ? 16u : 6u,
                   .palette = Palette(bits == 8 ? 16 : 6),
                   .pixels = std::move(stream)});
}

// Every escape: encoded runs, even and odd literals (with their padding),
// end of line, delta, a run past the row's end, end of bitmap.
const Bytes kRle8Stream = {
    0x03, 0x01,                          // run of 3 × index 1
    0x00, 0x03, 0x02, 0x03, 0x0F,        // literal of 3, odd: padded
    0x00,                                //
    0x00, 0x00,                          // end of line
    0x00, 0x02, 0x02, 0x01,              // delta: 2 right, 1 up
    0x09, 0x05,                          // run past the row's end (clipped)
    0x00, 0x00,                          //
    0x00, 0x04, 0x01, 0x02, 0x03, 0x0E,  // literal of 4, even
    0x00, 0x01,                          // end of bitmap
    0x07, 0x07,                          // after the end: never read
};
const Bytes kRle4Stream = {
    0x04, 0x12,                    // run of 4 alternating 1, 2
    0x00, 0x03, 0x34, 0x50,        // literal of 3 nibbles: 2 bytes
    0x00, 0x00,                    // end of line
    0x00, 0x05, 0x12, 0x34, 0x50,  // literal of 5 nibbles: 3 bytes, padded
    0x00,                          //
    0x00, 0x02, 0x01, 0x01,        // delta
    0x03, 0x45,                    //
    0x00, 0x01,                    // end of bitmap
};

std::vector<TSeed> Images() {
  std::vector<TSeed> v;
  v.push_back({"empty", {}});
  for (std::uint16_t bits : {1, 4, 8, 24}) {
    const std::size_t entries = bits <= 8 ? (std::size_t{1} << bits) : 0;
    v.push_back({"core_" + std::to_string(bits), Uncompressed(12, bits, false, entries)});
  }
  for (std::uint16_t bits : {1, 2, 4, 8, 16, 24, 32}) {
    const std::size_t entries = bits <= 8 ? (std::size_t{1} << bits) : 0;
    v.push_back({"info_" + std::to_string(bits), Uncompressed(40, bits, false, entries)});
    v.push_back({"info_top_down_" + std::to_string(bits), Uncompressed(40, bits, true, entries)});
  }
  v.push_back({"info_8_short_table", [] {
                 BmpLayout s;
                 s.width = kW;
                 s.height = kH;
                 s.bits_per_pixel = 8;
                 s.palette = Palette(3);
                 s.colors_used = 3;
                 s.pixels = PackRows(kW, kH, 8, false, Pattern);  // indexes past the table
                 return BuildBmp(s);
               }()});
  v.push_back({"info_24_pixel_offset_gap", [] {
                 return BuildBmp({.width = kW,
                                  .height = kH,
                                  .bits_per_pixel = 24,
                                  .pixels = PackRows(kW, kH, 24, false, Pattern),
                                  .gap = Bytes(10, 0xEE)});
               }()});
  v.push_back({"os2_64_24", Uncompressed(64, 24, false)});
  v.push_back({"v4_32", Uncompressed(108, 32, false)});
  v.push_back({"v5_32", Uncompressed(124, 32, false)});
  v.push_back({"v5_top_down_32", Uncompressed(124, 32, true)});
  v.push_back({"fields_16_565", BitFields(40, 16, {0xF800, 0x07E0, 0x001F})});
  v.push_back({"fields_16_555", BitFields(40, 16, {0x7C00, 0x03E0, 0x001F})});
  v.push_back({"fields_16_odd", BitFields(40, 16, {0x000F, 0x00F0, 0xFF00})});
  v.push_back({"fields_32_bgr", BitFields(40, 32, {0x000000FF, 0x0000FF00, 0x00FF0000})});
  v.push_back({"fields_32_top_byte", BitFields(40, 32, {0xFF000000, 0x00FF0000, 0x0000FF00})});
  v.push_back({"fields_32_ten_bit", BitFields(40, 32, {0x3FF00000, 0x000FFC00, 0x000003FF})});
  v.push_back(
      {"v4_fields_32", BitFields(108, 32, {0x00FF0000, 0x0000FF00, 0x000000FF}, 0xFF000000)});
  v.push_back({"v5_fields_16", BitFields(124, 16, {0xF800, 0x07E0, 0x001F})});
  v.push_back({"rle8", Rle(8, kRle8Stream)});
  v.push_back({"rle4", Rle(4, kRle4Stream)});
  v.push_back({"rle8_no_end", Rle(8, Bytes(kRle8Stream.begin(), kRle8Stream.end() - 4))});
  v.push_back({"rle4_cut_literal", Rle(4, Bytes(kRle4Stream.begin(), kRle4Stream.begin() + 11))});
  v.push_back({"rle8_wide", Rle(8, kRle8Stream, 300, 2)});
  return v;
}

using glyphstrip::testkit::BuildPng;
using glyphstrip::testkit::PngChannels;
using glyphstrip::testkit::PngLayout;

PngLayout PngImage(std::uint8_t color_type, std::uint8_t depth, std::uint8_t interlace = 0) {
  PngLayout png;
  png.width = kW;
  png.height = kH;
  png.bit_depth = depth;
  png.color_type = color_type;
  png.interlace = interlace;
  const int n = kW * kH * PngChannels(color_type);
  for (int i = 0; i < n; ++i) {
    png.samples.push_back(static_cast<std::uint16_t>((i * 2654435761u >> 7) % (1u << depth)));
  }
  if (color_type == 3) {
    for (int i = 0; i < (1 << depth) - 1; ++i) {  // one index past the palette
      png.palette.insert(png.palette.end(),
                         {static_cast<std::uint8_t>(i * 40), static_cast<std::uint8_t>(255 - i),
                          static_cast<std::uint8_t>(i * 7)});
    }
  }
  return png;
}

// The PNG files the reader is tested with: every colour type and depth,
// tRNS, interlacing, and broken files; one deflated by the strip writer.
std::vector<TSeed> PngImages() {
  std::vector<TSeed> v;
  const std::pair<std::uint8_t, std::vector<std::uint8_t>> kinds[] = {
      {0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
  for (const auto& [type, depths] : kinds) {
    for (const std::uint8_t depth : depths) {
      const std::string name = "png_" + std::to_string(type) + "_" + std::to_string(depth);
      v.push_back({name, BuildPng(PngImage(type, depth))});
      v.push_back({name + "_interlaced", BuildPng(PngImage(type, depth, 1))});
    }
  }
  PngLayout grey = PngImage(0, 8);
  grey.trns = Bytes{0, static_cast<std::uint8_t>(grey.samples[0])};
  v.push_back({"png_grey_trns", BuildPng(grey)});
  PngLayout rgb = PngImage(2, 16);
  rgb.trns = Bytes{
      static_cast<std::uint8_t>(rgb.samples[0] >> 8), static_cast<std::uint8_t>(rgb.samples[0]),
      static_cast<std::uint8_t>(rgb.samples[1] >> 8), static_cast<std::uint8_t>(rgb.samples[1]),
      static_cast<std::uint8_t>(rgb.samples[2] >> 8), static_cast<std::uint8_t>(rgb.samples[2])};
  v.push_back({"png_rgb16_trns", BuildPng(rgb)});
  PngLayout palette = PngImage(3, 4);
  palette.trns = Bytes{0, 128, 255};
  palette.before_idat = {{"gAMA", {0, 0, 0x27, 0x10}}, {"tEXt", {'k', 0, 'v'}}};
  palette.idat_piece = 9;
  v.push_back({"png_palette_trns_chunks", BuildPng(palette)});
  Bytes cut = BuildPng(PngImage(6, 8));
  cut.resize(cut.size() - 20);
  v.push_back({"png_truncated", cut});
  Bytes bad_crc = BuildPng(PngImage(6, 8));
  bad_crc[30] ^= 1;
  v.push_back({"png_bad_crc", bad_crc});
  Bytes huge_file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const Bytes ihdr = glyphstrip::testkit::PngChunkBytes(
      {"IHDR", glyphstrip::testkit::PngIhdr(20000, 20000, 8, 6, 0)});
  huge_file.insert(huge_file.end(), ihdr.begin(), ihdr.end());
  v.push_back({"png_huge_declared", huge_file});
  auto strip = glyphstrip::TImageData::CreateDevice(kW * 4, kH);
  for (std::size_t i = 0; i < strip->pixels.size(); ++i) {
    strip->pixels.data()[i] = static_cast<std::uint8_t>(i * 37 % 251);
  }
  Bytes deflated;
  glyphstrip::WritePng(*strip, glyphstrip::afIgnored, [&deflated](std::span<const std::uint8_t> b) {
    deflated.insert(deflated.end(), b.begin(), b.end());
  });
  v.push_back({"png_deflated", deflated});
  // The image's zlib stream going on past its rows with 4 MiB of zeros in
  // some 4 KiB: what follows the rows must never be inflated (the fuzzer's
  // time limit holds every input to it).
  Bytes rows = glyphstrip::testkit::PngScanlines(PngImage(6, 8));
  rows.resize(rows.size() + (std::size_t{4} << 20), 0);
  Bytes stream(compressBound(rows.size()));
  uLongf stream_size = stream.size();
  if (compress2(stream.data(), &stream_size, rows.data(), rows.size(), 9) == Z_OK) {
    stream.resize(stream_size);
    Bytes bomb = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const glyphstrip::testkit::PngChunk& chunk :
         {glyphstrip::testkit::PngChunk{"IHDR", glyphstrip::testkit::PngIhdr(kW, kH, 8, 6, 0)},
          glyphstrip::testkit::PngChunk{"IDAT", stream},
          glyphstrip::testkit::PngChunk{"IEND", {}}}) {
      const Bytes b = glyphstrip::testkit::PngChunkBytes(chunk);
      bomb.insert(bomb.end(), b.begin(), b.end());
    }
    v.push_back({"png_stream_past_the_rows", bomb});
  }
  return v;
}

// Files that claim more than they hold, read with a hole of 96 MiB after
// them: a header of 80 MiB, and an RLE stream of 80 MiB.
std::vector<TSeed> Claiming() {
  Bytes header = Uncompressed(40, 24, false);
  header[14] = 0;
  header[15] = 0;
  header[16] = 0;
  header[17] = 0x05;
  BmpLayout rle;
  rle.width = kW;
  rle.height = kH;
  rle.bits_per_pixel = 8;
  rle.compression = 1;
  rle.image_size = 0x05000000;
  rle.palette = Palette(16);
  rle.pixels = {0x02, 0x03};
  return {{"hole_header_80_mib", header}, {"hole_rle_80_mib", BuildBmp(rle)}};
}

// 32-bit bit fields with every fourth byte zero, whose image-size field
// says more than the pixels (then bytes that are not zero), less (the rows
// it leaves out have fourth bytes set), or nothing: what decides the opaque
// rule is the computed size, capped by the field.
std::vector<TSeed> ImageSizeShapes() {
  const std::uint32_t computed = kW * kH * 4;
  const auto shape = [](std::uint32_t image_size, std::uint32_t alpha_of_top_rows, Bytes after) {
    Bytes pixels = PackRows(kW, kH, 32, false, [alpha_of_top_rows](int x, int y) {
      return (y + 1 < kH ? alpha_of_top_rows << 24 : 0) | (Pattern(x, y) & 0x00FFFFFFu);
    });
    pixels.insert(pixels.end(), after.begin(), after.end());
    return BuildBmp({.width = kW,
                     .height = kH,
                     .compression = 3,
                     .image_size = image_size,
                     .masks = std::array<std::uint32_t, 3>{0x00FF0000, 0x0000FF00, 0x000000FF},
                     .pixels = pixels});
  };
  return {{"fields_32_size_over_then_not_zero", shape(computed + 16, 0, Bytes(16, 0xFF))},
          {"fields_32_size_under", shape(computed / kH, 0x7F, {})},
          {"fields_32_size_zero_then_not_zero", shape(0, 0, Bytes(16, 0xFF))}};
}

// SVG documents of what glyphs are drawn with, small enough to draw fast:
// each way of giving a size, shapes with smoothed edges, opacity, gradients,
// a filter, reuse, text, a style sheet, entities, gzip.
std::vector<TSeed> SvgImages() {
  using glyphstrip::testkit::Gzip;
  using glyphstrip::testkit::SvgBytes;
  const std::string shapes =
      "<circle cx='4' cy='3' r='2.5' fill='#C04020' fill-opacity='0.6'/>"
      "<path d='M0 5 L7 0' stroke='#2080F0' stroke-width='0.8'/>";
  std::vector<TSeed> v = {
      {"svg_sized", SvgBytes("width='5' height='3'", shapes)},
      {"svg_viewbox", SvgBytes("viewBox='0 0 8 6'", shapes)},
      {"svg_units", SvgBytes("width='0.06in' height='2pt' viewBox='0 0 8 6'", shapes)},
      {"svg_gzip", Gzip(SvgBytes("width='6' height='4'", shapes))},
      {"svg_gradient",
       SvgBytes("width='6' height='6'",
                "<defs><linearGradient id='g'><stop offset='0' stop-color='red'/>"
                "<stop offset='1' stop-color='blue' stop-opacity='0.2'/></linearGradient>"
                "</defs><rect width='6' height='6' fill='url(#g)'/>")},
      {"svg_filter", SvgBytes("width='6' height='6'",
                              "<filter id='f'><feGaussianBlur stdDeviation='1'/></filter>"
                              "<rect x='1' y='1' width='4' height='4' filter='url(#f)'/>")},
      {"svg_use", SvgBytes("width='6' height='6'",
                           "<defs><rect id='r' width='2' height='2' fill='green'/></defs>"
                           "<use href='#r'/><use href='#r' x='3' y='3' opacity='0.5'/>")},
      {"svg_text", SvgBytes("width='8' height='6'", "<text y='5' font-size='5'>a</text>")},
      {"svg_style", SvgBytes("width='6' height='6'",
                             "<style>.c{fill:#30A050;opacity:.7}</style>"
                             "<rect class='c' width='5' height='5'/>")},
      {"svg_entity", SvgBytes("width='6' height='6'", "&r;&r;",
                              "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY r "
                              "'<rect width=\"3\" height=\"3\" fill=\"navy\"/>'>]>")},
      {"svg_no_size", SvgBytes("", shapes)},
      {"svg_broken", glyphstrip::testkit::TextBytes("<svg xmlns='http://www.w3.org/2000/svg'><g>")},
  };
  return v;
}

Bytes WithTrailer(const Bytes& a, const Bytes& b, std::uint8_t mode) {
  Bytes out = a;
  out.insert(out.end(), b.begin(), b.end());
  const auto split = static_cast<std::uint32_t>(a.size());
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(split >> (8 * k)));
  out.push_back(mode);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY\n", argv[0]);
    return 2;
  }
  const fs::path dir = argv[1];
  // Seeds of an earlier build that no longer exist must not linger.
  fs::remove_all(dir);
  fs::create_directories(dir);

  const std::vector<TSeed> images = Images();
  for (std::size_t i = 0; i < images.size(); ++i) {
    const TSeed& a = images[i];
    const TSeed& b = images[(i * 7 + 3) % images.size()];
    // Four sources A, B, A, B; two, B first; a tour of the alpha modes; A
    // read from a file against memory, alone or followed by filler.
    static constexpr std::uint8_t kModes[] = {0x03 | 0x0A << 2, 0x01 | 0x01 << 2, 0x40, 0x80, 0x83};
    const std::uint8_t mode = kModes[i % std::size(kModes)];
    glyphstrip::testkit::WriteFile((dir / (a.name + "+" + b.name)).string(),
                                   WithTrailer(a.bytes, b.bytes, mode));
  }
  // Each image alone, as the only source.
  for (const TSeed& a : images) {
    glyphstrip::testkit::WriteFile((dir / a.name).string(), WithTrailer(a.bytes, {}, 0));
  }
  // Read from a file with a hole after it, against the same from memory.
  const std::vector<TSeed> claiming = Claiming();
  for (const TSeed& a : claiming) {
    glyphstrip::testkit::WriteFile((dir / a.name).string(), WithTrailer(a.bytes, {}, 0xA0));
  }
  // Each PNG alone, and with a BMP as sources 1 and 3 of four, composed
  // from memory, or from memory and from files in turn.
  const std::vector<TSeed> pngs = PngImages();
  for (std::size_t i = 0; i < pngs.size(); ++i) {
    const TSeed& a = pngs[i];
    const TSeed& b = images[(i * 5 + 1) % images.size()];
    const std::uint8_t mode = (i % 2 == 0 ? 0x00 : 0xC0) | 0x03 | 0x0A << 2;
    glyphstrip::testkit::WriteFile((dir / a.name).string(), WithTrailer(a.bytes, {}, 0));
    glyphstrip::testkit::WriteFile((dir / (a.name + "+" + b.name)).string(),
                                   WithTrailer(a.bytes, b.bytes, mode));
  }
  // The streamed composition against the plain one: alone, and after a
  // 32-bit source with alpha (B first, then A) that premultiplies it.
  const std::vector<TSeed> shapes = ImageSizeShapes();
  const Bytes with_alpha = Uncompressed(40, 32, false);
  for (const TSeed& a : shapes) {
    glyphstrip::testkit::WriteFile((dir / a.name).string(), WithTrailer(a.bytes, {}, 0xC0));
    glyphstrip::testkit::WriteFile((dir / ("info_32+" + a.name)).string(),
                                   WithTrailer(a.bytes, with_alpha, 0xC0 | 1 | 1 << 2));
  }
  // Each SVG alone read from a file, and as sources 1 and 3 of four after a
  // BMP or a PNG, composed from files against the reference.
  const std::vector<TSeed> svgs = SvgImages();
  for (std::size_t i = 0; i < svgs.size(); ++i) {
    const TSeed& a = svgs[i];
    const TSeed& b = i % 2 == 0 ? images[(i * 5 + 2) % images.size()] : pngs[i % pngs.size()];
    glyphstrip::testkit::WriteFile((dir / a.name).string(), WithTrailer(a.bytes, {}, 0x80));
    glyphstrip::testkit::WriteFile((dir / (b.name + "+" + a.name)).string(),
                                   WithTrailer(b.bytes, a.bytes, 0xC0 | 0x03 | 0x0A << 2));
  }
  std::printf(
      "%zu seeds in %s\n",
      images.size() * 2 + claiming.size() + pngs.size() * 2 + shapes.size() * 2 + svgs.size() * 2,
      dir.c_str());
  return 0;
}
