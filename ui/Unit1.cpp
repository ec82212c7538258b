#include "ui/Unit1.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "composer/base/tstringlist.h"
#include "composer/bitmap/tbitmap.h"
#include "composer/compose/compose_glyph_strip.h"
#include "composer/compose/composition.h"
#include "composer/compose/state_files.h"
#include "ui/glyph/density.h"
#include "ui/vcl/form_reader.h"

namespace glyphstrip {

TForm1* Form1 = nullptr;

namespace {

const TPublished& Published() {
  static const TPublished published{"TForm1",
                                    {
                                        PublishedField("BitBtn1", &TForm1::BitBtn1),
                                        PublishedField("Button1", &TForm1::Button1),
                                        PublishedField("CheckBox1", &TForm1::CheckBox1),
                                        PublishedField("Image1", &TForm1::Image1),
                                        PublishedField("SpeedButton1", &TForm1::SpeedButton1),
                                    },
                                    {
                                        PublishedMethod("FormCreate", &TForm1::FormCreate),
                                        PublishedMethod("Button1Click", &TForm1::Button1Click),
                                        PublishedMethod("CheckBox1Click", &TForm1::CheckBox1Click),
                                    }};
  return published;
}

// The four state images of the set of `density` in the current folder,
// each from its .bmp, else its .png, else its .svg.
void AddStateFiles(TStringList& sources, int density) {
  for (const char* name : kSourceFileNames) sources.Add(FindStateFile({}, name, density));
}

// A folder holds @2x art when it holds the set's first state image at 2x;
// the others are then expected, and one missing is the press's failure.
bool Holds2xSet() {
  std::error_code ec;
  return std::filesystem::exists(FindStateFile({}, kSourceFileNames[0], kDensity2x), ec);
}

}  // namespace

TForm1::TForm1() {
  ReadFormResource(*this, Published(), QStringLiteral(":/forms/Unit1.dfm"));
}

void TForm1::FormCreate(TObject* /*Sender*/) {
  // The box starts unchecked, so this runs CheckBox1Click at once.
  CheckBox1->SetChecked(true);
  Image1->SetCenter(true);
}

void TForm1::CheckBox1Click(TObject* /*Sender*/) {
  BitBtn1->SetEnabled(CheckBox1->Checked());
  SpeedButton1->SetEnabled(CheckBox1->Checked());
}

void TForm1::Button1Click(TObject* /*Sender*/) {
  // Declared strips first so that, on every path, the list goes first and
  // the strips after it.
  std::unique_ptr<TBitmap> strip2x;
  std::unique_ptr<TBitmap> strip;
  std::unique_ptr<TStringList> sources = std::make_unique<TStringList>();
  AddStateFiles(*sources, 1);
  strip = std::make_unique<TBitmap>();

  const int count = sources->Count();
  ComposeGlyphStrip(*sources, *strip);
  // On a screen of two device pixels a pixel or more, the @2x set beside
  // the sources is composed too, before any preview changes, so that its
  // failure leaves the previews and the files as they were.
  if (Shows2x(devicePixelRatioF()) && Holds2xSet()) {
    TStringList sources2x;
    AddStateFiles(sources2x, kDensity2x);
    strip2x = std::make_unique<TBitmap>();
    TCompositionReport report;
    TComposition::ComposeInto(sources2x, *strip2x, report, kDensity2x);
  }
  // Each button gets its cell count before its glyph, and its @2x strip
  // (or none) before its glyph, so that a glyph change finds both in place.
  BitBtn1->SetNumGlyphs(count);
  BitBtn1->SetGlyph2x(strip2x.get());
  BitBtn1->Glyph().Assign(*strip);
  SpeedButton1->SetNumGlyphs(count);
  SpeedButton1->SetGlyph2x(strip2x.get());
  SpeedButton1->Glyph().Assign(*strip);
  Image1->SetPicture2x(strip2x.get());
  Image1->Picture().Assign(*strip);
  strip->SaveToFile(kGlyphFileName);
  if (strip2x) strip2x->SaveToFile(DensityFileName(kGlyphFileName, kDensity2x));
}

}  // namespace glyphstrip
