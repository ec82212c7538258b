// libspng, loaded the first time a PNG file is read, so that runs that read
// only BMP files never load it, nor the zlib and libm it needs: three more
// shared libraries loaded at start-up are a measurable part of a small
// composition. The functions keep the types spng.h gives them.
#pragma once

#include <spng.h>

namespace glyphstrip {

struct TSpngLibrary {
  decltype(&spng_ctx_new) ctx_new = nullptr;
  decltype(&spng_ctx_free) ctx_free = nullptr;
  decltype(&spng_set_crc_action) set_crc_action = nullptr;
  decltype(&spng_set_chunk_limits) set_chunk_limits = nullptr;
  decltype(&spng_set_png_stream) set_png_stream = nullptr;
  decltype(&spng_get_ihdr) get_ihdr = nullptr;
  decltype(&spng_get_trns) get_trns = nullptr;
  decltype(&spng_decode_image) decode_image = nullptr;
  decltype(&spng_get_row_info) get_row_info = nullptr;
  decltype(&spng_decode_row) decode_row = nullptr;
  decltype(&spng_decode_chunks) decode_chunks = nullptr;
};

// The shared library of libspng 0.7's ABI.
inline constexpr const char* kSpngSoname = "libspng.so.0";

// Loads the library `soname` names and finds every function above in it.
// EOSError with ELIBACC (the system's "cannot access a needed shared
// library") when it cannot be loaded or lacks one of them. It is never
// unloaded.
TSpngLibrary LoadSpngLibrary(const char* soname);

// libspng itself, loaded once, by the first call that succeeds; thread-safe.
// Raises what LoadSpngLibrary raises.
const TSpngLibrary& Spng();

}  // namespace glyphstrip
