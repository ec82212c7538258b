#include "ui/vcl/window_signals.h"

#include <QApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include "composer/io/save_signals.h"

namespace glyphstrip {
namespace {

// The handler only writes a byte; the event loop reads it and closes the
// windows, since nothing else may be done inside a handler.
int wake_pipe[2] = {-1, -1};

void OnTerminate(int) {
  const int saved_errno = errno;
  const char byte = 1;
  (void)!::write(wake_pipe[1], &byte, 1);
  errno = saved_errno;
}

}  // namespace

void HandleWindowSignals() {
  std::signal(SIGPIPE, SIG_IGN);
  // Without the pipe SIGTERM keeps its default, with the save's clean-up.
  if (wake_pipe[0] < 0 && ::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) == 0) {
    auto* notifier = new QSocketNotifier(wake_pipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
      char bytes[16];
      while (::read(wake_pipe[0], bytes, sizeof bytes) > 0) {
      }
      QApplication::closeAllWindows();
    });
    struct sigaction action {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
  }
  RemoveTemporaryFilesOnSignals();
}

}  // namespace glyphstrip
