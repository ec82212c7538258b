// A drag source for the window test: a small window titled "drag-source"
// that, when pressed, drags the files named on its command line (as a list
// of file URLs, offering copy, move and link) until the button is released.
// It prints one line for each step a driver must wait for:
//   drag              the press started the drag
//   status accept     the window under the pointer answered that it takes
//   status refuse     the drop, or that it does not (printed when it changes)
//   copy|move|link|none   the action the target took, once the drag ended
// It then runs on until it is ended, as a file manager would: the target
// fetches the dropped data from it after the drop. Driven by xdotool, it
// makes a real XDND drop on the real window.
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

// Reports the target's XdndStatus answers, which only the X11 events show.
class TStatusWatch : public QAbstractNativeEventFilter {
 public:
  TStatusWatch() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr) return;
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(x11->connection(),
                              xcb_intern_atom(x11->connection(), 0, 10, "XdndStatus"), nullptr),
        &std::free);
    if (reply) status_ = reply->atom;
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t" || status_ == XCB_ATOM_NONE) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
    if (client->type != status_) return false;
    // data32[1], bit 0: the target takes a drop here.
    const int accepts = client->data.data32[1] & 1;
    if (accepts != last_) Say(accepts ? "status accept" : "status refuse");
    last_ = accepts;
    return false;
  }

 private:
  xcb_atom_t status_ = XCB_ATOM_NONE;
  int last_ = -1;
};

class TDragSource : public QWidget {
 public:
  explicit TDragSource(QList<QUrl> urls) : urls_(std::move(urls)) {}

 protected:
  void mousePressEvent(QMouseEvent*) override {
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setUrls(urls_);
    drag->setMimeData(data);
    Say("drag");
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
    Say(action == Qt::CopyAction   ? "copy"
        : action == Qt::MoveAction ? "move"
        : action == Qt::LinkAction ? "link"
                                   : "none");
  }

 private:
  QList<QUrl> urls_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  TStatusWatch watch;
  application.installNativeEventFilter(&watch);
  QList<QUrl> urls;
  for (int i = 1; i < argc; ++i)
    urls.push_back(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i])));
  TDragSource source(urls);
  source.setWindowTitle(QStringLiteral("drag-source"));
  source.setGeometry(20, 40, 80, 80);
  source.show();
  return QApplication::exec();
}
