// glyphstrip-cli with PNG files: sources told by their signature, the strip
// written as PNG by name or by --format, and `info` on PNG files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "composer/base/string_table.h"
#include "composer/bmp/bmp_reader.h"
#include "composer/png/png_reader.h"
#include "testing/bmp_builder.h"
#include "testing/png_builder.h"
#include "tests/cli/cli_runner.h"

namespace glyphstrip::testkit {
namespace {

// Four samples a pixel, alpha included, so transparency varies across the image as well. Callers
// that switch to another colour type must cut or replace the samples to match its channel count.
PngLayout Rgba(std::uint32_t w, std::uint32_t h) {
  PngLayout png;
  png.width = w;
  png.height = h;
  for (std::uint32_t i = 0; i < w * h * 4; ++i) {
    // The values run 11, 48, 85, 122 and so on. As 37 is odd, they repeat only after 256 samples,
    // so the 120 samples of a 6x5 image all differ and a swapped channel or pixel shows up.
    png.samples.push_back(static_cast<std::uint16_t>((i * 37 + 11) % 256));
  }
  return png;
}

class PngCliTest : public ::testing::Test {
 protected:
  void Write(const std::string& name, const Bytes& bytes) const {
    WriteFile((dir_ / name).string(), bytes);
  }
  Bytes Read(const std::string& name) const { return ReadFile((dir_ / name).string()); }
  // Four sources of both kinds, one of them a PNG under a .bmp name.
  void WriteMixedSources() const {
    Write("up.png", BuildPng(Rgba(6, 5)));
    Write("disabled.bmp", Bmp24(9, 7, [](int x, int y) { return (x * 40 + y) * 0x010203u; }));
    Write("clicked.bmp", BuildPng(Rgba(3, 3)));
    Write("down.bmp", Bmp32(2, 2, [](int x, int y) { return 0x80000000u | (x + y) * 0x204060u; }));
  }
  // Options go ahead of the sources, whose names must match those WriteMixedSources writes; that
  // has to run first.
  std::vector<std::string> Compose(std::vector<std::string> options) const {
    std::vector<std::string> args = {"compose"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"up.png", "disabled.bmp", "clicked.bmp", "down.bmp"});
    return args;
  }

  TScratchDir dir_;
};

struct TFormatCase {
  // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::vector<std::string> options;
  const char* output;  // where the strip is found; "-" for standard output
  bool png;
};

class PngCliFormatTest : public PngCliTest, public ::testing::WithParamInterface<TFormatCase> {};

TEST_P(PngCliFormatTest, WritesTheFormatAskedFor) {
  const TFormatCase& c = GetParam();
  WriteMixedSources();
  const bool to_stdout = std::string(c.output) == "-";
  // With a file given for standard output, RunCli leaves its `out` empty, so the bytes are read
  // back from that file. An empty path keeps the normal capture.
  const TCliResult result =
      RunCli(dir_.Path(), Compose(c.options), {.stdout_file = to_stdout ? dir_ / "stdout" : ""});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const Bytes file = Read(to_stdout ? "stdout" : c.output);
  EXPECT_EQ(IsPngSignature(file), c.png);
  if (!c.png) {
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 2), (Bytes{'B', 'M'}));
  }
  // The very bytes of the strip whose name tells the same format.
  const char* reference = c.png ? "reference.png" : "reference.bmp";
  // The reference is composed from the same sources without --format, so a wrong choice of format
  // or any byte added on the way to standard output breaks the comparison.
  ASSERT_EQ(RunCli(dir_.Path(), Compose({"-o", reference})).exit_code, 0);
  EXPECT_EQ(file, Read(reference));
}

// The cases settle which hint wins: --format beats the name, whatever its letter case, and in
// s.png.bmp the last extension decides. With neither an option nor a telling name the strip is a
// BMP, written to emotion_glyph.bmp if no -o is given.
INSTANTIATE_TEST_SUITE_P(
    Outputs, PngCliFormatTest,
    ::testing::Values(TFormatCase{"png_name", {"-o", "strip.png"}, "strip.png", true},
                      TFormatCase{"png_name_any_case", {"-o", "STRIP.PnG"}, "STRIP.PnG", true},
                      TFormatCase{"format_png", {"--format", "png", "-o", "s.bmp"}, "s.bmp", true},
                      TFormatCase{
                          "format_bmp_wins", {"--format", "BMP", "-o", "s.png"}, "s.png", false},
                      TFormatCase{"bmp_name", {"-o", "s.png.bmp"}, "s.png.bmp", false},
                      TFormatCase{"stdout_png", {"--format", "png", "-o", "-"}, "-", true},
                      TFormatCase{"stdout_bmp", {"-o", "-"}, "-", false},
                      TFormatCase{"default_name", {}, "emotion_glyph.bmp", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PngCliTest, PngStripHoldsTheBmpStripsPixels) {
  WriteMixedSources();
  ASSERT_EQ(RunCli(dir_.Path(), Compose({"-o", "strip.bmp"})).exit_code, 0);
  ASSERT_EQ(RunCli(dir_.Path(), Compose({"-o", "strip.png"})).exit_code, 0);
  const auto bmp = ReadBmp(Read("strip.bmp"));
  const TPngImage png = ReadPng(Read("strip.png"));
  // Four cells, each as wide as the 6 pixels of up.png, make 24. Both sizes are asserted before
  // the loop, since it reads rows of both images up to that width and height.
  ASSERT_EQ(png.image->width, 4 * 6);
  ASSERT_EQ(png.image->height, bmp->height);
  for (int y = 0; y < bmp->height; ++y) {
    // A row is 24 pixels of 4 bytes, 96 bytes, so alpha is compared along with the colours.
    ASSERT_EQ(0, std::memcmp(png.image->Row(y), bmp->Row(y), 4 * 6 * 4)) << "row " << y;
  }
}

TEST_F(PngCliTest, BrokenPngSourceFailsWithItsError) {
  Bytes cut = BuildPng(Rgba(6, 5));
  // 60 bytes keep the 8-byte signature and the 25 bytes of IHDR, so the source is still recognised
  // as PNG and fails later, where its data runs out.
  cut.resize(60);
  Write("up.png", cut);
  const TCliResult result = RunCli(dir_.Path(), {"compose", "-o", "s.png", "up.png"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "glyphstrip-cli: up.png: read error: the file ends early\n");
  // A failed compose must not leave an output file behind.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "s.png"));
}

TEST_F(PngCliTest, InfoDescribesPngFiles) {
  PngLayout keyed = Rgba(6, 5);
  keyed.color_type = 2;
  keyed.bit_depth = 16;
  keyed.interlace = 1;
  // Colour type 2 has three samples a pixel, so 6 * 5 * 3 = 90 of the 120 samples remain.
  keyed.samples.resize(6 * 5 * 3);
  // Three 16-bit values, high byte first: the colour 1, 2, 3 is transparent. This is why keyed.png
  // is reported as pf32bit although its colour type has no alpha channel, while grey, without such
  // a key, is pf24bit.
  keyed.trns = Bytes{0, 1, 0, 2, 0, 3};
  Write("keyed.png", BuildPng(keyed));
  Write("a.png", BuildPng(Rgba(6, 5)));
  PngLayout grey = Rgba(3, 2);
  grey.color_type = 0;
  grey.bit_depth = 4;
  // One sample for each of the 3 * 2 pixels; 7 fits the 4 bits, which hold up to 15. The file gets
  // no extension, so its signature alone tells that it is a PNG.
  grey.samples.assign(6, 7);
  Write("grey", BuildPng(grey));

  const TCliResult human = RunCli(dir_.Path(), {"info", "a.png", "keyed.png", "grey"});
  ASSERT_EQ(human.exit_code, 0) << human.err;
  EXPECT_EQ(human.out,
            "a.png: 6x5 pf32bit, PNG colour type 6, 8-bit, not interlaced\n"
            "keyed.png: 6x5 pf32bit, PNG colour type 2, 16-bit, interlaced\n"
            "grey: 3x2 pf24bit, PNG colour type 0, 4-bit, not interlaced\n");
  const TCliResult json = RunCli(dir_.Path(), {"info", "--json", "keyed.png", "grey"});
  ASSERT_EQ(json.exit_code, 0) << json.err;
  EXPECT_EQ(
      json.out,
      "{\"file\":\"keyed.png\",\"format\":\"png\",\"width\":6,\"height\":5,"
      "\"pixel_format\":\"pf32bit\",\"bit_depth\":16,\"color_type\":2,\"interlaced\":true}\n"
      "{\"file\":\"grey\",\"format\":\"png\",\"width\":3,\"height\":2,"
      "\"pixel_format\":\"pf24bit\",\"bit_depth\":4,\"color_type\":0,\"interlaced\":false}\n");
}

TEST_F(PngCliTest, InfoReportsABrokenPng) {
  Bytes bad = BuildPng(Rgba(6, 5));
  // The signature takes bytes 0 to 7, IHDR's length and type 8 to 15, its data 16 to 28 and the
  // CRC 29 to 32. The header fields stay intact, so it is the checksum that makes the file fail.
  bad[30] ^= 1;  // inside IHDR's CRC
  Write("bad.png", bad);
  const TCliResult json = RunCli(dir_.Path(), {"info", "--json", "bad.png"});
  EXPECT_EQ(json.exit_code, 1);
  EXPECT_EQ(json.out,
            "{\"file\":\"bad.png\",\"error\":\"EInvalidGraphic\",\"message\":\"not a valid bitmap "
            "image\"}\n");
}

}  // namespace
}  // namespace glyphstrip::testkit
