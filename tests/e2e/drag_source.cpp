// A drag source for the window test: a small window titled "drag-source"
// that, when pressed, drags the files named on its command line (as a list
// of file URLs, offering copy, move and link) until the button is released,
// and prints the action the target took ("copy", "move", "link" or "none").
// It then runs on until it is ended, as a file manager would: the target
// fetches the dropped data from it after the drop. Driven by xdotool, it
// makes a real XDND drop on the real window.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class TDragSource : public QWidget {
 public:
  explicit TDragSource(QList<QUrl> urls) : urls_(std::move(urls)) {}

 protected:
  void mousePressEvent(QMouseEvent*) override {
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setUrls(urls_);
    drag->setMimeData(data);
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
    const char* name = action == Qt::CopyAction   ? "copy"
                       : action == Qt::MoveAction ? "move"
                       : action == Qt::LinkAction ? "link"
                                                  : "none";
    std::printf("%s\n", name);
    std::fflush(stdout);
  }

 private:
  QList<QUrl> urls_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QList<QUrl> urls;
  for (int i = 1; i < argc; ++i)
    urls.push_back(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i])));
  TDragSource source(urls);
  source.setWindowTitle(QStringLiteral("drag-source"));
  source.setGeometry(20, 40, 80, 80);
  source.show();
  return QApplication::exec();
}
