// Helpers for the window tests: the main form as the program shows it,
// closing message boxes as they appear, and a scratch current directory.
#pragma once

#include <QMessageBox>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "composer/bitmap/tbitmap.h"
#include "testing/bmp_builder.h"
#include "testing/scratch_dir.h"
#include "ui/Unit1.h"
#include "ui/vcl/forms.h"

namespace glyphstrip::testkit {

// The main form made into Form1, prepared as the program prepares it and
// shown; destroyed, and Form1 cleared, with this.
class TShownMainForm {
 public:
  TShownMainForm();
  ~TShownMainForm();
  TShownMainForm(const TShownMainForm&) = delete;
  TShownMainForm& operator=(const TShownMainForm&) = delete;
  TForm1* get() const { return form_.get(); }
  TForm1* operator->() const { return form_.get(); }

 private:
  std::unique_ptr<TForm1, TFormDeleter> form_;
};

struct TShownBox {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QList<QAbstractButton*>::size_type button_count = 0;
  bool has_ok = false;
  QWidget* parent = nullptr;
  QString font_family;  // the family the box's text is drawn in
};

// While alive, records each modal message box that comes up and presses its
// OK button, so that code showing one with exec() runs on.
class TBoxCloser {
 public:
  // `on_box` (optional) runs as each box is seen, before it is closed.
  explicit TBoxCloser(std::function<void(const TShownBox&)> on_box = {});
  ~TBoxCloser();
  const std::vector<TShownBox>& Boxes() const { return boxes_; }

 private:
  void Poll();
  QTimer timer_;
  std::vector<TShownBox> boxes_;
  std::function<void(const TShownBox&)> on_box_;
};

// A fresh directory made the current one; the previous one comes back after.
class TScratchDirectory {
 public:
  TScratchDirectory();
  ~TScratchDirectory();
  const std::filesystem::path& Path() const { return dir_.Path(); }

 private:
  std::filesystem::path previous_;
  TScratchDir dir_;
};

// What the composer makes of `names` (relative to the current directory)
// at `density`, held whole, and the bytes that strip saves as: what a press
// must preview and write.
std::unique_ptr<TBitmap> ComposedStrip(const std::vector<std::string>& names, int density = 1);
Bytes FileBytesOf(const TBitmap& strip);

// An opaque 8-bit RGB PNG; rgb(x, y) is 0x00RRGGBB.
Bytes Png24(int width, int height, const std::function<std::uint32_t(int x, int y)>& rgb);

// Saves `bytes` as `path` the way most editors do: written whole to a
// hidden file beside it, then renamed over it.
void SaveAsEditorDoes(const std::filesystem::path& path, const Bytes& bytes);

}  // namespace glyphstrip::testkit
