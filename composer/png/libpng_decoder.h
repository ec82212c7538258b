// The one place that calls libpng's decoder.
//
// libpng reports every error by longjmp out of its own C frames: no C++
// destructor between the setjmp and the failing call runs, and a C++
// exception thrown through those frames is undefined behaviour. So each step
// below is one setjmp frame whose locals, and those of every libpng call
// inside it, are plain data (pointers, integers); the callbacks libpng calls
// (read, size check, memory, error, warning) never let an exception out:
// they record what went wrong and end libpng's work with png_error. Each
// step returns what was recorded, and the caller, with libpng no longer on
// the stack, turns it into the system's exception.
#pragma once

#include <cstddef>
#include <cstdint>

#include "composer/png/png_source.h"

struct png_struct_def;
struct png_info_def;

namespace glyphstrip {

class TLibpngDecoder {
 public:
  // Fills `into` with the next `size` bytes of the file, or returns false.
  using TReadFunction = bool (*)(void* context, std::uint8_t* into, std::size_t size) noexcept;
  // Whether an image of this size may be decoded. Called once, as soon as a
  // valid IHDR has been read and before anything after it is.
  using TSizeCheck = bool (*)(void* context, std::uint32_t width, std::uint32_t height) noexcept;

  enum class TOutcome : std::uint8_t {
    kDone,
    kReadStopped,  // the read function returned false
    kSizeRefused,  // the size check returned false
    kNoMemory,     // an allocation libpng asked for was refused
    kInvalid,      // libpng found the file invalid
  };

  // EOSError (ENOMEM) when libpng's own structures cannot be allocated.
  TLibpngDecoder(TReadFunction read, TSizeCheck size_check, void* context);
  ~TLibpngDecoder();
  TLibpngDecoder(const TLibpngDecoder&) = delete;
  TLibpngDecoder& operator=(const TLibpngDecoder&) = delete;

  // The signature and every chunk up to the first IDAT.
  TOutcome ReadHeader(TPngHeader& header) noexcept;
  // Readies the rows after ReadHeader, 8 bits a sample in the order B, G, R,
  // then A when header.HasAlpha(), `row_bytes` (width × 3 or × 4) bytes a
  // row. `passes` becomes 1, or 7 for an interlaced image, whose rows only
  // the whole image holds.
  TOutcome StartRows(std::size_t row_bytes, int& passes) noexcept;
  // The next `count` rows of the present pass, top row first, `stride`
  // bytes apart from `rows`. An interlaced image's rows are combined with
  // what earlier passes left in the same rows. Once the last row of the
  // last pass is in, the decoder reads nothing more: what follows the
  // image is the caller's to check (TPngChunkGate::Finish), so that data
  // no row needs is never inflated.
  TOutcome ReadRows(std::uint8_t* rows, std::size_t stride, std::uint32_t count) noexcept;

  // What the callbacks record; public for them alone.
  struct TRecord {
    TReadFunction read = nullptr;
    TSizeCheck size_check = nullptr;
    void* context = nullptr;
    png_info_def* info = nullptr;
    bool size_checked = false;
    // Set once the rows are read: libpng asking for more then is libpng
    // going on to inflate what follows the image, which it is not let do.
    bool rows_started = false;
    bool interlaced = false;
    bool rows_done = false;
    bool read_stopped = false;
    bool size_refused = false;
    bool memory_refused = false;
  };

 private:
  TOutcome Failure() const noexcept;

  TRecord record_;
  png_struct_def* png_ = nullptr;
  png_info_def* info_ = nullptr;
};

}  // namespace glyphstrip
