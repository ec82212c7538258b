// A thousand presses of "Glyph 作成" in one process, the sources rewritten
// between presses and every fifth press missing one: memory stays flat and
// the previews end on the last strip that composed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "composer/base/string_table.h"
#include "composer/compose/compose_glyph_strip.h"
#include "testing/bmp_builder.h"
#include "tests/ui/window/ui_test_support.h"
#include "ui/Unit1.h"
#include "ui/vcl/application.h"

namespace glyphstrip {
namespace {

namespace fs = std::filesystem;
using testkit::Bytes;
using testkit::ReadFile;
using testkit::WriteFile;

constexpr int kPresses = 1000;
// A strip of 48 × 48 cells is 36 KiB: keeping one per press would pass the
// bound well before the last press.
constexpr int kCell = 48;
constexpr long kGrowthBound = 16L << 20;

long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0;
  long resident = 0;
  statm >> size >> resident;
  return resident * ::sysconf(_SC_PAGESIZE);
}

// Press n's sources: 32-bit with alpha, 24-bit, 32-bit top-down and 24-bit,
// in colours that change with every press.
void WriteSources(int n) {
  const auto tint = static_cast<std::uint32_t>(n) * 0x010305u;
  WriteFile(kSourceFileNames[0], testkit::Bmp32(kCell, kCell, [tint](int x, int y) {
              return static_cast<std::uint32_t>(x * 5 + 1) << 24 |
                     ((tint + y * 0x40201u) & 0xFFFFFF);
            }));
  WriteFile(kSourceFileNames[1], testkit::Bmp24(kCell + 3, kCell, [tint](int x, int) {
              return (tint ^ 0x808080u) + x;
            }));
  WriteFile(kSourceFileNames[2],
            testkit::Bmp32(
                kCell / 2, kCell / 2,
                [tint](int x, int y) { return 0xFF000000u | (tint * (x + y)); }, true));
  WriteFile(kSourceFileNames[3],
            testkit::Bmp24(kCell, kCell + 5, [tint](int, int y) { return 0xFFFFFFu - tint - y; }));
}

Bytes Pixels(const TBitmap& b) {
  const TImageData& image = b.Image();
  return Bytes(image.pixels.data(), image.pixels.data() + image.pixels.size());
}

TEST(PressesTest, AThousandPressesKeepMemoryFlatAndTheLastGoodStrip) {
  testkit::TScratchDirectory directory;
  auto form = NewForm(Form1);
  form->show();
  testkit::TBoxCloser closer;

  long resident_at_10 = 0;
  Bytes last_good_pixels;
  Bytes last_good_file;
  std::vector<std::string> expected_boxes;
  for (int press = 1; press <= kPresses; ++press) {
    WriteSources(press);
    const bool fails = press % 5 == 0;
    if (fails) {
      const char* missing = kSourceFileNames[(press / 5) % 4];
      fs::remove(missing);
      expected_boxes.push_back(FOpenErrorMessage(ExpandFileName(missing), ENOENT));
    }
    // Disabled now and then, so the buttons prepare their disabled cells too.
    if (press % 7 == 0) form->CheckBox1->SetChecked(!form->CheckBox1->Checked());
    form->Button1->click();
    QCoreApplication::processEvents();

    if (!fails) {
      TStringList sources;
      for (const char* name : kSourceFileNames) sources.Add(name);
      TBitmap strip;
      ComposeGlyphStrip(sources, strip);
      last_good_pixels = Pixels(strip);
      last_good_file = ReadFile(kGlyphFileName);
    }
    if (press == 10) resident_at_10 = ResidentBytes();
  }
  const long resident_at_end = ResidentBytes();
  std::printf("resident memory after 10 presses: %.1f MiB, after %d: %.1f MiB\n",
              resident_at_10 / 1048576.0, kPresses, resident_at_end / 1048576.0);

#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer holds freed memory back on purpose; leaks are its own to
  // report there.
  std::printf("(growth not checked under AddressSanitizer)\n");
#else
  EXPECT_LT(resident_at_end - resident_at_10, kGrowthBound);
#endif

  ASSERT_EQ(closer.Boxes().size(), expected_boxes.size());
  for (std::size_t i = 0; i < expected_boxes.size(); ++i) {
    EXPECT_EQ(closer.Boxes()[i].text.toStdString(), expected_boxes[i]) << "box " << i;
  }
  EXPECT_EQ(ReadFile(kGlyphFileName), last_good_file);
  EXPECT_EQ(Pixels(form->BitBtn1->Glyph().Bitmap()), last_good_pixels);
  EXPECT_EQ(Pixels(form->SpeedButton1->Glyph().Bitmap()), last_good_pixels);
  ASSERT_NE(form->Image1->Picture().Bitmap(), nullptr);
  EXPECT_EQ(Pixels(*form->Image1->Picture().Bitmap()), last_good_pixels);
  EXPECT_EQ(form->BitBtn1->NumGlyphs(), 4);
  EXPECT_EQ(form->SpeedButton1->NumGlyphs(), 4);

  form.reset();
  Form1 = nullptr;
}

}  // namespace
}  // namespace glyphstrip
