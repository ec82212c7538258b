#include "ui/vcl/window_signals.h"

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>

#include "composer/io/ending_signals.h"

namespace glyphstrip {

void HandleWindowSignals() {
  // For the program's life: the notifier goes with the application object.
  static TEndingSignalMessages* terminate = nullptr;
  if (terminate != nullptr) return;
  terminate = new TEndingSignalMessages({SIGTERM});
  auto* notifier = new QSocketNotifier(terminate->Fd(), QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    if (terminate->Take() != 0) QApplication::closeAllWindows();
  });
}

}  // namespace glyphstrip
