// The window's press, as the user waits for it: from Button1Click until the
// three previews hold the new strip and have painted it, on Qt's offscreen
// platform, for four 32-pixel sources of each format (sizes as the other
// benchmarks draw them: 32, 48, 32 and 16 pixels, so two are scaled). And,
// with the live watch, from an editor's save of a source until the
// previews have painted the strip it gives, the settling of the change
// included.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QObject>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "composer/base/tstringlist.h"
#include "composer/bitmap/tbitmap.h"
#include "composer/compose/compose_glyph_strip.h"
#include "testing/bmp_builder.h"
#include "testing/scratch_dir.h"
#include "testing/source_images.h"
#include "ui/Unit1.h"
#include "ui/live_watch.h"
#include "ui/vcl/application.h"

namespace glyphstrip::bench {
namespace {

namespace fs = std::filesystem;
using testkit::Bytes;
using testkit::TSourceKind;

constexpr std::int32_t kCell = 32;
constexpr std::array<const char*, 4> kStems = {"EMOTION_1_UP", "EMOTION_2_DISABLE",
                                               "EMOTION_3_CLICK", "EMOTION_4_DOWN"};
// A press that has not painted within this is a fault, not a slow press.
constexpr qint64 kGiveUpMs = 10000;

enum class TFormat { kBmp, kPng, kSvg };

// The 32-bit sources with straight alpha the composer benchmarks use.
Bytes BmpSource(int role) {
  return testkit::SourceFile(TSourceKind::kAlpha32, kCell, role);
}

// The same pixels as an RGBA PNG, compressed as Qt writes it.
void WritePngSource(const fs::path& file, int role) {
  const std::int32_t side = testkit::SourceSide(kCell, role);
  QImage image(side, side, QImage::Format_ARGB32);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      image.setPixel(x, y,
                     testkit::SourceAlpha(x, y, side, side) << 24 |
                         testkit::SourceRgb(x, y, side, side, role));
    }
  }
  if (!image.save(QString::fromStdString(file.string()), "PNG")) std::abort();
}

// SVG sources: a face of a disc, two eyes and a mouth, as icon art is
// drawn, at the same sizes; each drawn at its cell's size by the SVG reader.
// A `version` above 0 is written into a comment: a text the reader has not
// seen yet, however like the others it draws.
void WriteSvgSource(const fs::path& file, int role, int version = 0) {
  const std::string side = std::to_string(testkit::SourceSide(kCell, role));
  const char* fills[4] = {"#ffcc00", "#c0c0c0", "#ffa000", "#cc9400"};
  testkit::WriteFile(file.string(), [&] {
    const std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + side + "\" height=\"" + side +
        "\" viewBox=\"0 0 32 32\">"
        "<circle cx=\"16\" cy=\"16\" r=\"14.5\" fill=\"" +
        fills[role] +
        "\" stroke=\"#a87000\" stroke-width=\"1.5\"/>"
        "<ellipse cx=\"11.5\" cy=\"14\" rx=\"1.5\" ry=\"2.5\" fill=\"#402800\"/>"
        "<ellipse cx=\"20.5\" cy=\"14\" rx=\"1.5\" ry=\"2.5\" fill=\"#402800\"/>"
        "<path d=\"M9 19 Q16 26 23 19\" fill=\"none\" stroke=\"#402800\" "
        "stroke-width=\"1.75\"/>" +
        (version > 0 ? "<!-- version " + std::to_string(version) + " -->" : std::string()) +
        "</svg>\n";
    return Bytes(svg.begin(), svg.end());
  }());
}

const char* Extension(TFormat format) {
  return format == TFormat::kBmp ? ".bmp" : format == TFormat::kPng ? ".png" : ".svg";
}

void WriteSource(const fs::path& folder, TFormat format, int role) {
  const fs::path file = folder / (std::string(kStems[role]) + Extension(format));
  switch (format) {
    case TFormat::kBmp:
      testkit::WriteFile(file.string(), BmpSource(role));
      break;
    case TFormat::kPng:
      WritePngSource(file, role);
      break;
    case TFormat::kSvg:
      WriteSvgSource(file, role);
      break;
  }
}

// Which of the three previews have painted since the last Reset.
class TPaints : public QObject {
 public:
  explicit TPaints(TForm1& form) : widgets_{form.BitBtn1, form.SpeedButton1, form.Image1} {
    for (QWidget* widget : widgets_) widget->installEventFilter(this);
  }
  void Reset() { painted_ = {}; }
  bool All() const { return painted_[0] && painted_[1] && painted_[2]; }

  // Runs the event loop until all three have painted; false after kGiveUpMs.
  bool Wait() {
    QElapsedTimer since;
    since.start();
    while (!All()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      if (since.elapsed() > kGiveUpMs) return false;
    }
    return true;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      for (std::size_t i = 0; i < widgets_.size(); ++i) {
        if (watched == widgets_[i]) painted_[i] = true;
      }
    }
    return false;
  }

 private:
  std::array<QWidget*, 3> widgets_;
  std::array<bool, 3> painted_{};
};

// The four sources of one format in a folder of their own, made the current
// one, and the window shown there.
class TWindowAt {
 public:
  explicit TWindowAt(TFormat format) : previous_(fs::current_path()) {
    for (int role = 0; role < 4; ++role) WriteSource(dir_.Path(), format, role);
    fs::current_path(dir_.Path());
    form_ = NewForm(Form1);
    form_->show();
    paints_ = std::make_unique<TPaints>(*form_);
    // The first showing's paints are not a press's.
    QCoreApplication::processEvents();
  }
  ~TWindowAt() {
    paints_.reset();
    form_.reset();
    Form1 = nullptr;
    fs::current_path(previous_);
  }

  TForm1& Form() { return *form_; }
  TPaints& Paints() { return *paints_; }
  const fs::path& Folder() const { return dir_.Path(); }

 private:
  fs::path previous_;
  testkit::TScratchDir dir_;
  std::unique_ptr<TForm1, TFormDeleter> form_;
  std::unique_ptr<TPaints> paints_;
};

// The previews hold, pixel for pixel, what the composer makes of the files
// the press read.
bool PreviewsHoldTheStrip(TForm1& form, TFormat format) {
  TStringList sources;
  for (const char* stem : kStems) sources.Add(std::string(stem) + Extension(format));
  TBitmap strip;
  ComposeGlyphStrip(sources, strip);
  const TImageData& want = strip.Image();
  const TBitmap* picture = form.Image1->Picture().Bitmap();
  const auto same = [&want](const TBitmap& shown) {
    return shown.Width() == 4 * kCell && shown.Height() == kCell &&
           shown.Image().pixels.size() == want.pixels.size() &&
           std::equal(want.pixels.data(), want.pixels.data() + want.pixels.size(),
                      shown.Image().pixels.data());
  };
  return picture != nullptr && same(*picture) && same(form.BitBtn1->Glyph().Bitmap()) &&
         same(form.SpeedButton1->Glyph().Bitmap()) && fs::exists("emotion_glyph.bmp");
}

// One press as the click makes it, the handler called as the button calls
// it; a failure ends the benchmark with its message instead of a box.
bool Press(benchmark::State& state, TForm1& form) {
  try {
    form.Button1Click(form.Button1);
    return true;
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return false;
  }
}

void BM_PressToPreview(benchmark::State& state, TFormat format) {
  TWindowAt window(format);
  TForm1& form = window.Form();
  if (!Press(state, form)) return;
  if (!window.Paints().Wait()) {
    state.SkipWithError("the previews never painted");
    return;
  }
  if (!PreviewsHoldTheStrip(form, format)) {
    state.SkipWithError("the previews do not hold the strip of the sources");
    return;
  }
  for (auto _ : state) {
    window.Paints().Reset();
    if (!Press(state, form)) return;
    if (!window.Paints().Wait()) {
      state.SkipWithError("the previews never painted");
      return;
    }
  }
}

// SVG art of which `changed` sources (the first ones) are new at every
// press, as after an edit: those are parsed and drawn afresh, the others are
// what the reader drew of the same text before.
void BM_PressToPreviewChangedSvg(benchmark::State& state) {
  const int changed = static_cast<int>(state.range(0));
  TWindowAt window(TFormat::kSvg);
  TForm1& form = window.Form();
  int version = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++version;
    for (int role = 0; role < changed; ++role) {
      WriteSvgSource(window.Folder() / (std::string(kStems[role]) + ".svg"), role, version);
    }
    window.Paints().Reset();
    state.ResumeTiming();
    if (!Press(state, form)) return;
    if (!window.Paints().Wait()) {
      state.SkipWithError("the previews never painted");
      return;
    }
  }
}

// An editor's save: written whole beside the source, then renamed over it.
void SaveAsEditorDoes(const fs::path& file, const Bytes& bytes) {
  fs::path beside = file;
  beside.replace_filename(".swp." + file.filename().string());
  testkit::WriteFile(beside.string(), bytes);
  fs::rename(beside, file);
}

void BM_WatchedSaveToPreview(benchmark::State& state) {
  TWindowAt window(TFormat::kBmp);
  TForm1& form = window.Form();
  StartLiveWatch(form);
  form.Button1->click();
  if (!window.Paints().Wait() || !PreviewsHoldTheStrip(form, TFormat::kBmp)) {
    state.SkipWithError("the first press did not reach the previews");
    return;
  }
  // Two versions of the disabled state, saved in turn, so that every save
  // changes the strip.
  const Bytes versions[2] = {BmpSource(3), BmpSource(1)};
  const fs::path source = window.Folder() / "EMOTION_2_DISABLE.bmp";
  int turn = 0;
  qint64 longest = 0;
  for (auto _ : state) {
    const std::shared_ptr<const TImageData> before = form.Image1->Picture().Bitmap()->SharedImage();
    window.Paints().Reset();
    SaveAsEditorDoes(source, versions[turn]);
    turn ^= 1;
    QElapsedTimer since;
    since.start();
    // Until the new strip is in and painted: a paint of the old one is not it.
    while (form.Image1->Picture().Bitmap()->SharedImage() == before || !window.Paints().All()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      if (since.elapsed() > kGiveUpMs) {
        state.SkipWithError("the save never reached the previews");
        return;
      }
    }
    longest = std::max(longest, since.elapsed());
  }
  state.counters["longest_ms"] = static_cast<double>(longest);
}

BENCHMARK_CAPTURE(BM_PressToPreview, bmp, TFormat::kBmp)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PressToPreview, png, TFormat::kPng)->Unit(benchmark::kMicrosecond);
// SVG sources: to be within twice the BMP press.
BENCHMARK_CAPTURE(BM_PressToPreview, svg, TFormat::kSvg)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PressToPreviewChangedSvg)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WatchedSaveToPreview)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace
}  // namespace glyphstrip::bench

int main(int argc, char** argv) {
  // No display is needed, and none is looked for.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  glyphstrip::TApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
