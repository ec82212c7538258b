// Memory the system cannot give is one failure wherever it is asked for: the
// EOSError of the 1 GiB rule, with ENOMEM and its system text.
#pragma once

namespace glyphstrip {

[[noreturn]] void RaiseOutOfMemory();

}  // namespace glyphstrip
