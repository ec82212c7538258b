#include "ui/vcl/folder_drop.h"

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <filesystem>

#include "ui/vcl/current_folder.h"
#include "ui/vcl/events.h"

namespace glyphstrip {
namespace {

// One spelling per folder, so that "/a/b", "/a/b/" and "/a/./b" compare equal.
std::string Normalized(const std::string& folder) {
  std::filesystem::path path = std::filesystem::path(folder).lexically_normal();
  if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  return path.string();
}

// Link when the source offers it, else copy; a move-only drag is refused.
std::optional<Qt::DropAction> ActionFor(Qt::DropActions possible) {
  if (possible & Qt::LinkAction) return Qt::LinkAction;
  if (possible & Qt::CopyAction) return Qt::CopyAction;
  return std::nullopt;
}

// The path of a file of this machine: file:///path or file://localhost/path.
// A file: address naming another host is not one, though Qt calls it local
// and the system would read its host as the path's first folder.
std::optional<std::string> LocalPath(const QUrl& url) {
  if (!url.isLocalFile()) return std::nullopt;
  const QString host = url.host();
  if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) {
    return std::nullopt;
  }
  const QString path = url.path(QUrl::FullyDecoded);
  if (!path.startsWith(QLatin1Char('/'))) return std::nullopt;
  return QFile::encodeName(path).toStdString();
}

}  // namespace

std::optional<std::string> DroppedFolder(const QMimeData& data) {
  const QList<QUrl> urls = data.urls();
  if (urls.isEmpty()) return std::nullopt;
  std::optional<std::string> folder;
  for (const QUrl& url : urls) {
    const std::optional<std::string> path = LocalPath(url);
    if (!path) return std::nullopt;
    const std::optional<std::string> item = FolderOf(*path);
    if (!item) return std::nullopt;
    const std::string normalized = Normalized(*item);
    if (folder && *folder != normalized) return std::nullopt;
    folder = normalized;
  }
  return folder;
}

TFolderDrop::TFolderDrop(QWidget& window, std::function<void()> entered)
    : QObject(&window), window_(window), entered_(std::move(entered)) {
  window_.setAcceptDrops(true);
  window_.installEventFilter(this);
}

bool TFolderDrop::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched != &window_ ||
      (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)) {
    return QObject::eventFilter(watched, event);
  }
  auto* drop = static_cast<QDropEvent*>(event);
  const std::optional<Qt::DropAction> action = ActionFor(drop->possibleActions());
  const std::optional<std::string> folder =
      action && drop->mimeData() != nullptr ? DroppedFolder(*drop->mimeData()) : std::nullopt;
  if (!folder) {
    drop->ignore();
    return true;
  }
  drop->setDropAction(*action);
  drop->accept();
  if (type == QEvent::Drop) {
    // The source waits for the drop's answer; a press, and any message box
    // it brings up, come after it.
    QMetaObject::invokeMethod(
        this,
        [this, folder = *folder] {
          CallEvent(
              [this, &folder](TObject*) {
                EnterFolder(folder);
                if (entered_) entered_();
              },
              &window_);
        },
        Qt::QueuedConnection);
  }
  return true;
}

}  // namespace glyphstrip
