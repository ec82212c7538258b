// `glyphstrip --watch`: the window as a live workbench.
#pragma once

#include "ui/Unit1.h"

namespace glyphstrip {

// From the first press of "Glyph 作成" on (a click, or a drop), a change to
// any file a state image may be read from, at 1x or @2x, in the folder of
// the last press presses it again once the change has settled (within
// TSourceWatch::kLatestMs): the sources are composed, previewed and saved
// exactly as a click does. A failure is shown as a press's failure is, but
// once: a press made by a change shows none while the last failure shown
// has not been followed by a composition that succeeded, and no box comes
// up over another. A click always shows its failure. The watch lives as
// long as the form.
void StartLiveWatch(TForm1& form);

}  // namespace glyphstrip
