// The application object: owns the QApplication and the forms, runs the
// event loop, and is the one place where an exception becomes a message box.
#pragma once

#include <QApplication>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/vcl/forms.h"

namespace glyphstrip {

class TApplication {
 public:
  // Also sets the `Application` global for its lifetime.
  TApplication(int& argc, char** argv);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // No initialisation hook is ever installed, so this does nothing.
  void Initialize() {}

  // X11 and Wayland give every top-level window its own taskbar entry and
  // there is no hidden application window, so the flag is only recorded.
  bool MainFormOnTaskBar() const { return main_form_on_task_bar_; }
  void SetMainFormOnTaskBar(bool value) { main_form_on_task_bar_ = value; }

  // `reference` is set before T's constructor runs; OnCreate follows the
  // constructor. The first form created becomes the main form.
  template <class T>
  void CreateForm(T*& reference) {
    AddForm(NewForm(reference));
  }
  TForm* MainForm() const { return main_form_; }

  // Shows the main form and processes events until it is closed.
  int Run();

  // The executable's file name, cut at its first ".", all but the first
  // character lower-cased.
  std::string Title() const;

  // The default display: a modal message box with the exception's text.
  // EAbort shows nothing.
  void HandleException(const std::exception& e);

 private:
  void AddForm(TFormPtr form);

  std::unique_ptr<QApplication> qt_;
  std::vector<TFormPtr> forms_;
  TForm* main_form_ = nullptr;
  bool main_form_on_task_bar_ = false;
};

extern TApplication* Application;

// The title rule applied to an executable path: the name after the last "/".
std::string TitleFromExecutablePath(std::string_view path);

// The innermost non-empty message of a chain of nested exceptions.
std::string InnermostMessage(const std::exception& e);

// Whether a window system can be reached at all: a display is named, or a
// Qt platform is chosen explicitly.
bool DisplayConfigured();

}  // namespace glyphstrip
