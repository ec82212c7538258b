// The program's entry: no arguments are read.
#include <cstdio>
#include <exception>

#include "ui/Unit1.h"
#include "ui/vcl/application.h"
#include "ui/vcl/window_signals.h"

int main(int argc, char* argv[]) {
  using namespace glyphstrip;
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
  try {
    Application->Initialize();
    Application->SetMainFormOnTaskBar(true);
    Application->CreateForm(Form1);
    return Application->Run();
  } catch (const std::exception& e) {
    // The form could not be built; its error is shown like any other.
    Application->HandleException(e);
    return 1;
  }
}
