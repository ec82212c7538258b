// Event handlers: a handler receives the object that raised the event.
#pragma once

#include <QObject>
#include <functional>

namespace glyphstrip {

using TObject = QObject;
using TNotifyEvent = std::function<void(TObject* sender)>;

// Runs `handler` (if any) and hands any exception that leaves it to the
// application's default display, so that none crosses Qt's event loop.
void CallEvent(const TNotifyEvent& handler, TObject* sender);

}  // namespace glyphstrip
