// Helpers for the window tests: closing message boxes as they appear, and a
// scratch current directory.
#pragma once

#include <QMessageBox>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testing/scratch_dir.h"

namespace glyphstrip::testkit {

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

}  // namespace glyphstrip::testkit
