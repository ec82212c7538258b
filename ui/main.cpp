// The program's entry: `glyphstrip [--watch] [DIR]` opens the window in DIR.
#include <QGuiApplication>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "composer/base/errors.h"
#include "composer/io/ending_signals.h"
#include "ui/Unit1.h"
#include "ui/command_line.h"
#include "ui/live_watch.h"
#include "ui/main_window.h"
#include "ui/vcl/application.h"
#include "ui/vcl/current_folder.h"
#include "ui/vcl/window_signals.h"

namespace {

constexpr int kExitUsage = 2;

// Help and version text on standard output; 1 when it cannot be written.
int Print(const std::string& text) {
  const bool written = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
  return written ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  using namespace glyphstrip;
  // Before Qt starts a thread, so that every thread has the ending signals
  // blocked and only the waiting thread takes them.
  try {
    StartEndingSignals();
  } catch (const EOSError& e) {
    std::fprintf(stderr, "glyphstrip: %s\n", e.what());
    return 1;
  }
  // Help and the version need no display, so they are answered before Qt
  // looks for one.
  const TCommandLine early = ParseCommandLine({argv + 1, argv + argc});
  if (early.action == TCommandLine::TAction::kHelp) return Print(HelpText());
  if (early.action == TCommandLine::TAction::kVersion) return Print(VersionText());

  // Qt aborts when it finds no window system; say what to do instead.
  if (!DisplayConfigured()) {
    std::fputs(
        "glyphstrip: a graphical display is needed (set DISPLAY or WAYLAND_DISPLAY).\n"
        "Without one, `glyphstrip-cli compose` builds emotion_glyph.bmp from the same four "
        "files.\n",
        stderr);
    return 1;
  }
  TApplication application(argc, argv);
  HandleWindowSignals();
  QGuiApplication::setApplicationVersion(QString::fromLatin1(VersionNumber()));
  QGuiApplication::setDesktopFileName(QStringLiteral(GLYPHSTRIP_APP_ID));

  // Qt has taken its own options (-style, -platform, …) out of argv.
  const TCommandLine line = ParseCommandLine({argv + 1, argv + argc});
  if (line.action == TCommandLine::TAction::kUsageError) {
    std::fprintf(stderr, "glyphstrip: %s\nusage: glyphstrip [--watch] [DIR]\n", line.error.c_str());
    return kExitUsage;
  }
  // A folder that cannot be entered leaves the window in the directory it
  // was started in; the failure is shown once the window is up.
  std::optional<EFOpenError> folder_error;
  if (line.folder) {
    try {
      EnterFolder(FolderOf(*line.folder).value_or(*line.folder));
    } catch (const EFOpenError& e) {
      folder_error = e;
    }
  }

  try {
    Application->Initialize();
    Application->SetMainFormOnTaskBar(true);
    Application->CreateForm(Form1);
    PrepareMainWindow(*Form1);
    if (line.watch) StartLiveWatch(*Form1);
    if (folder_error) {
      QTimer::singleShot(0, [&folder_error] { Application->HandleException(*folder_error); });
    }
    return Application->Run();
  } catch (const std::exception& e) {
    // The form could not be built; its error is shown like any other.
    Application->HandleException(e);
    return 1;
  }
}
