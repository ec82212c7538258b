/*
 * Loads libspng at run time and fills a table with its entry points, so that a caller gets either
 * a complete table or an exception. Spng keeps the one table that its callers share.
 */
#include "composer/png/spng_library.h"

#include <dlfcn.h>

#include <cerrno>

#include "composer/base/errors.h"
#include "composer/base/string_table.h"

namespace glyphstrip {
namespace {

[[noreturn]] void Inaccessible() {
  throw EOSError(OSErrorMessage(ELIBACC), ELIBACC);
}

template <typename TFunction>
void Find(void* library, const char* name, TFunction& function) {
  function = reinterpret_cast<TFunction>(::dlsym(library, name));
  if (function == nullptr) Inaccessible();
}

}  // namespace

TSpngLibrary LoadSpngLibrary(const char* soname) {
  // RTLD_NOW resolves the library's undefined functions at once, so a missing one fails here and
  // not at a later call; RTLD_LOCAL keeps its names out of other libraries' lookups.
  void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) Inaccessible();
  TSpngLibrary spng;
  try {
    Find(library, "spng_ctx_new", spng.ctx_new);
    Find(library, "spng_ctx_free", spng.ctx_free);
    Find(library, "spng_set_crc_action", spng.set_crc_action);
    Find(library, "spng_set_chunk_limits", spng.set_chunk_limits);
    Find(library, "spng_set_png_stream", spng.set_png_stream);
    Find(library, "spng_get_ihdr", spng.get_ihdr);
    Find(library, "spng_get_trns", spng.get_trns);
    Find(library, "spng_decode_image", spng.decode_image);
    Find(library, "spng_get_row_info", spng.get_row_info);
    Find(library, "spng_decode_row", spng.decode_row);
    Find(library, "spng_decode_chunks", spng.decode_chunks);
  } catch (...) {
    ::dlclose(library);
    throw;
  }
  // The handle is dropped without a dlclose, as the table's pointers hold only while the library
  // stays loaded.
  return spng;
}

const TSpngLibrary& Spng() {
  // A load that throws leaves the static to the next call, which tries again.
  static const TSpngLibrary spng = LoadSpngLibrary(kSpngSoname);
  return spng;
}

}  // namespace glyphstrip
