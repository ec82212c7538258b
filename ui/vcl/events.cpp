/*
 * Runs a handler behind a catch-all: an exception goes to Application, or is dropped while there
 * is none.
 */
#include "ui/vcl/events.h"

#include <exception>

#include "composer/base/errors.h"
#include "ui/vcl/application.h"

namespace glyphstrip {

void CallEvent(const TNotifyEvent& handler, TObject* sender) {
  if (!handler) return;
  try {
    handler(sender);
  } catch (const std::exception& e) {
    if (Application != nullptr) Application->HandleException(e);
  } catch (...) {
    if (Application != nullptr) Application->HandleException(Exception(""));
  }
}

}  // namespace glyphstrip
