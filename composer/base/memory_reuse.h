// How the C library's allocator treats memory given back, set once at the
// start of a program that composes.
#pragma once

namespace glyphstrip {

// Keeps freed blocks below 4 MiB in the process for the next allocation,
// rather than returning them to the system at once. By default a block over
// 128 KiB is mapped for itself and unmapped when freed, and the heap's top
// is trimmed past 128 KiB: the copy's row blocks and the save's chunks,
// made afresh for every cell and every save, then fault in every page again
// (a fault costs more than filling its page) and, with a helper thread
// alive, unmapping interrupts the other cores. Blocks of 4 MiB and more,
// such as a strip, are still mapped for themselves and given back whole.
void KeepFreedMemoryForReuse();

}  // namespace glyphstrip
