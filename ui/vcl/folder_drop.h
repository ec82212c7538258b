// Dropping a folder, or files of one folder, on a window: the folder becomes
// the current directory and the window's action runs.
#pragma once

#include <QObject>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

class QMimeData;

namespace glyphstrip {

// The one folder a drag's items stand for (each folder itself, each other
// file the folder holding it). None when an item is not a local file that
// exists, or when the items stand for more than one folder.
std::optional<std::string> DroppedFolder(const QMimeData& data);

// Installed on a window: a drag it can take is offered a link or copy action
// (never a move, which would let the source delete its files); any other is
// refused, and the pointer says so. After the drop, once the drag source has
// been answered, the folder is entered and `entered` runs, both through the
// event wrapper so that a failure is shown as any other.
class TFolderDrop : public QObject {
 public:
  TFolderDrop(QWidget& window, std::function<void()> entered);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& window_;
  std::function<void()> entered_;
};

}  // namespace glyphstrip
