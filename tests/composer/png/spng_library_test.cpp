// libspng loaded by name, as the PNG reader loads it on first use.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "composer/base/errors.h"
#include "composer/base/string_table.h"
#include "composer/png/spng_library.h"

namespace glyphstrip {
namespace {

// Resolves libspng by name at run time and checks both outcomes. A good load fills each function
// pointer and yields a context that can be made and freed, while a library that cannot supply the
// functions raises EOSError carrying ELIBACC.
TEST(SpngLibraryTest, FindsEveryFunctionInLibspng) {
  const TSpngLibrary spng = LoadSpngLibrary(kSpngSoname);
  for (const void* function :
       {reinterpret_cast<const void*>(spng.ctx_new), reinterpret_cast<const void*>(spng.ctx_free),
        reinterpret_cast<const void*>(spng.set_crc_action),
        reinterpret_cast<const void*>(spng.set_chunk_limits),
        reinterpret_cast<const void*>(spng.set_png_stream),
        reinterpret_cast<const void*>(spng.get_ihdr), reinterpret_cast<const void*>(spng.get_trns),
        reinterpret_cast<const void*>(spng.decode_image),
        reinterpret_cast<const void*>(spng.get_row_info),
        reinterpret_cast<const void*>(spng.decode_row),
        reinterpret_cast<const void*>(spng.decode_chunks)}) {
    EXPECT_NE(function, nullptr);
  }
  // The functions work: a context is made and freed.
  spng_ctx* ctx = spng.ctx_new(0);
  ASSERT_NE(ctx, nullptr);
  spng.ctx_free(ctx);
  // Two calls must give the same address, so callers share one table.
  EXPECT_EQ(&Spng(), &Spng());
}

TEST(SpngLibraryTest, ALibraryMissingOrWithoutTheFunctionsIsInaccessible) {
  // The first name matches no file, while the second is zlib, a real library that exports no spng
  // functions. Both must end in the same error.
  for (const char* soname : {"libglyphstrip-no-such-library.so.0", "libz.so.1"}) {
    SCOPED_TRACE(soname);
    try {
      (void)LoadSpngLibrary(soname);
      ADD_FAILURE() << "loaded";
    } catch (const EOSError& e) {
      EXPECT_EQ(e.ErrorCode(), ELIBACC);
      EXPECT_EQ(e.Message(), OSErrorMessage(ELIBACC));
    }
  }
}

}  // namespace
}  // namespace glyphstrip
