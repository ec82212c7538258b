#include "ui/Unit1.h"

#include <memory>

#include "composer/base/tstringlist.h"
#include "composer/bitmap/tbitmap.h"
#include "composer/compose/compose_glyph_strip.h"
#include "composer/compose/state_files.h"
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
  for (const char* name : kSourceFileNames) sources.Add(FindStateFile(".", name, density));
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
  // Declared strip first so that, on every path, the list goes first and the
  // strip after it.
  std::unique_ptr<TBitmap> strip;
  std::unique_ptr<TStringList> sources = std::make_unique<TStringList>();
  AddStateFiles(*sources, 1);
  strip = std::make_unique<TBitmap>();

  const int count = sources->Count();
  ComposeGlyphStrip(*sources, *strip);
  // Each button gets its cell count before its glyph.
  BitBtn1->SetNumGlyphs(count);
  BitBtn1->Glyph().Assign(*strip);
  SpeedButton1->SetNumGlyphs(count);
  SpeedButton1->Glyph().Assign(*strip);
  Image1->Picture().Assign(*strip);
  strip->SaveToFile(kGlyphFileName);
}

}  // namespace glyphstrip
