// What the program adds to its main form beyond the form description: names
// for assistive technology, and folders dropped on the window.
#pragma once

#include "ui/Unit1.h"

namespace glyphstrip {

// Names every control for screen readers, and lets the window take a folder
// (or files of one folder) dropped on it: the folder becomes the current
// directory, then "Glyph 作成" is pressed, as a click would press it.
void PrepareMainWindow(TForm1& form);

}  // namespace glyphstrip
