// What assistive technology is told about the controls beyond what Qt sees
// in their widget classes.
#pragma once

namespace glyphstrip {

// A form reports itself as a window, a speed button as a button (pressed
// while down) and an image control as a graphic. Runs once, before any interface is asked for.
void InstallAccessibleRoles();

}  // namespace glyphstrip
