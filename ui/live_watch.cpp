#include "ui/live_watch.h"

#include <QScopedValueRollback>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "composer/base/errors.h"
#include "composer/compose/source_names.h"
#include "composer/compose/state_files.h"
#include "ui/glyph/density.h"
#include "ui/vcl/application.h"
#include "ui/vcl/source_watch.h"

namespace glyphstrip {
namespace {

// Every name a state image may be read from, at every density the window
// composes: a file appearing under any of them can change what is read.
std::vector<std::string> SourceNames() {
  std::vector<std::string> names;
  for (const int density : {1, kDensity2x}) {
    for (const char* state : kSourceFileNames) {
      for (std::string& name : StateFileCandidates(state, density))
        names.push_back(std::move(name));
    }
  }
  return names;
}

// Owned by the form, as its child, so that it goes when the form goes.
class TLiveWatch : public QObject {
 public:
  explicit TLiveWatch(TForm1& form) : QObject(&form), form_(form), press_(form.Button1->OnClick()) {
    form.Button1->SetOnClick([this](TObject* sender) { Press(sender, false); });
  }

 private:
  void Press(TObject* sender, bool by_change) {
    // Before the composition, so that a change made while it runs is seen.
    std::exception_ptr watch_failure;
    try {
      if (!watch_) watch_.emplace(SourceNames(), [this] { Press(form_.Button1, true); });
      watch_->Watch();
    } catch (...) {
      watch_failure = std::current_exception();
    }
    try {
      if (press_) press_(sender);
      failure_shown_ = false;
    } catch (...) {
      if (!by_change || !failure_shown_) Show(std::current_exception());
      failure_shown_ = true;
    }
    if (watch_failure) Show(watch_failure);
  }

  void Show(const std::exception_ptr& failure) {
    // The box's own event loop runs on, and a change may press meanwhile.
    if (showing_ || Application == nullptr) return;
    const QScopedValueRollback showing(showing_, true);
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      Application->HandleException(e);
    } catch (...) {
      Application->HandleException(Exception(""));
    }
  }

  TForm1& form_;
  TNotifyEvent press_;
  std::optional<TSourceWatch> watch_;
  bool failure_shown_ = false;
  bool showing_ = false;
};

}  // namespace

void StartLiveWatch(TForm1& form) {
  new TLiveWatch(form);
}

}  // namespace glyphstrip
