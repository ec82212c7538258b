/*
 * Lets window tests run the real form and its message boxes without a person at the screen. A 5 ms
 * timer looks for the active modal box, records it and closes it, so that a blocked exec()
 * returns. The strip helpers call the composer directly, which gives a test pixels and bytes to
 * compare with what a press produced.
 */
#include "tests/ui/window/ui_test_support.h"

#include <unistd.h>
#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>

#include <cstdlib>
#include <sstream>

#include "composer/base/tstringlist.h"
#include "composer/compose/composition.h"
#include "testing/png_builder.h"
#include "ui/main_window.h"

namespace glyphstrip::testkit {

TShownMainForm::TShownMainForm() : form_(NewForm(Form1)) {
  PrepareMainWindow(*form_);
  form_->show();
}

TShownMainForm::~TShownMainForm() {
  form_.reset();
  Form1 = nullptr;
}

TBoxCloser::TBoxCloser(std::function<void(const TShownBox&)> on_box) : on_box_(std::move(on_box)) {
  timer_.setInterval(5);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
  timer_.start();
}

TBoxCloser::~TBoxCloser() {
  timer_.stop();
}

// Runs from the event loop that exec() itself spins, which is why the timer still fires while the
// code under test is blocked.
void TBoxCloser::Poll() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (box == nullptr || !box->isVisible()) return;
  TShownBox shown;
  shown.title = box->windowTitle();
  shown.text = box->text();
  shown.icon = box->icon();
  shown.button_count = box->buttons().size();
  shown.has_ok = box->button(QMessageBox::Ok) != nullptr;
  shown.parent = box->parentWidget();
  shown.font_family = QFontInfo(box->font()).family();
  boxes_.push_back(shown);
  // The record is stored first, so a callback that looks at Boxes() already finds this box there.
  if (on_box_) on_box_(shown);
  if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
    ok->click();
  } else {
    box->reject();
  }
}

TScratchDirectory::TScratchDirectory() : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(dir_.Path());
}

TScratchDirectory::~TScratchDirectory() {
  // Runs before the member dir_ is destroyed, so the process has left the directory by then.
  std::filesystem::current_path(previous_);
}

std::unique_ptr<TBitmap> ComposedStrip(const std::vector<std::string>& names, int density) {
  TStringList sources;
  for (const std::string& name : names) sources.Add(name);
  auto strip = std::make_unique<TBitmap>();
  TCompositionReport report;
  TComposition::ComposeInto(sources, *strip, report, density);
  return strip;
}

Bytes FileBytesOf(const TBitmap& strip) {
  std::ostringstream out;
  strip.SaveToStream(out);
  const std::string s = out.str();
  return Bytes(s.begin(), s.end());
}

Bytes Png24(int width, int height, const std::function<std::uint32_t(int x, int y)>& rgb) {
  return BuildPng(PngOfArgb(width, height, false, rgb));
}

void SaveAsEditorDoes(const std::filesystem::path& path, const Bytes& bytes) {
  // Same directory as the target, so the rename stays within one file system.
  const std::filesystem::path beside =
      path.parent_path() / ("." + path.filename().string() + ".swp");
  WriteFile(beside.string(), bytes);
  std::filesystem::rename(beside, path);
}

}  // namespace glyphstrip::testkit
