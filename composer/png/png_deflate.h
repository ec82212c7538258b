// The zlib stream of a PNG image's filtered rows, compressed on several cores.
//
// Rows are cut into pieces of about 2 MiB, each compressed on its own with
// the 32 KiB before it as its dictionary and ended by a sync flush, so the
// pieces join into one stream. A boundary costs some 30 bytes; a piece that
// compresses small does not earn it, so pieces are joined, in order, until
// what they hold compresses to kMinPieceBytes, and a run of joined pieces is
// compressed again as one. An image that never reaches that size is one run:
// compressed at level 6, exactly the stream Pillow writes for the same rows.
// Pieces that stand alone are compressed at level 7, which more than pays for
// their boundaries. The output depends only on the rows, never on how many
// cores there are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace glyphstrip {

// Reads the unfiltered rows of the image for one thread.
class TPngRowReader {
 public:
  virtual ~TPngRowReader() = default;
  // Rows first … first + count − 1 (from the top) into `out`, one after
  // another.
  virtual void Read(std::int32_t first, std::int32_t count, std::uint8_t* out) = 0;
};
// Makes a reader; called once by each thread that reads rows, from that
// thread, and from several threads at once.
using TPngRowSource = std::function<std::unique_ptr<TPngRowReader>()>;
// Takes the stream's bytes in order.
using TPngStreamSink = std::function<void(std::span<const std::uint8_t> bytes)>;

// The whole zlib stream (header, deflate data, Adler-32) of `height` rows of
// `row_bytes` bytes of 8-bit RGBA pixels, each filtered as FilterRgbaRow
// chooses. EOSError (ENOMEM) when memory runs out; what the sink raises
// passes through once every helper thread has stopped.
void DeflatePngRows(std::int32_t height, std::size_t row_bytes, const TPngRowSource& rows,
                    const TPngStreamSink& sink);

// At least this much compressed data makes a piece stand alone. Its boundary
// (some 30 bytes) is then paid for by level 7's gain over level 6 (1 % on
// the benchmark strips) and by the IDAT headers Pillow spends on the same
// data; pieces that compress smaller gain too little and are joined.
inline constexpr std::size_t kMinPieceBytes = std::size_t{64} << 10;

}  // namespace glyphstrip
