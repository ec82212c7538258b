// What the PNG decoder is given to read: the signature and the chunks that
// make the pixels — IHDR, PLTE, tRNS, IDAT and IEND. Every other chunk is
// checked against its CRC as it streams past and dropped, never held or
// inflated, so text, colour profiles and the like cost no memory whatever
// their size. A file that does not begin with IHDR, an unknown critical
// chunk, image data in more than one run, a palette of no whole number of 1
// to 256 entries and an IEND with data are refused here, since the decoder
// lets some of them pass.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace glyphstrip {

class TPngChunkGate {
 public:
  enum class TFault : std::uint8_t {
    kNone,
    kEnded,       // the file ends before what is asked for
    kReadFailed,  // the system failed to read
    kBadChunk,    // a chunk length, type or place no PNG may hold
    kBadCrc,      // a dropped chunk whose CRC does not match
  };

  // Fills up to `size` bytes and returns how many: 0 at the end of the file,
  // −1 when the system fails. Never throws.
  using TReadFunction = std::function<std::ptrdiff_t(std::uint8_t* into, std::size_t size)>;

  explicit TPngChunkGate(TReadFunction read);

  // The next `size` bytes of what the decoder may see, or false with Fault()
  // saying why. Never throws: it is called from inside the decoder.
  bool Read(std::uint8_t* into, std::size_t size) noexcept;
  TFault Fault() const { return fault_; }

  // Once the decoder has every row: the rest of the file, up to and
  // including IEND, checked here without the decoder, so that what follows
  // the image costs one pass at memory speed and is never inflated. Every
  // chunk's CRC is checked (the chunk the decoder was reading included), the
  // rules of Read hold, and anything but IEND's end is a fault; false with
  // Fault() saying why.
  bool Finish() noexcept;
  // The bytes the decoder has been handed: the rows' data and the framing
  // of the chunks before it, never what follows the image once Finish ran.
  std::uint64_t DecoderBytes() const { return decoder_bytes_; }

 private:
  bool Refill() noexcept;
  bool Fill(std::uint8_t* into, std::size_t size) noexcept;
  bool Drop(std::uint32_t length, const std::uint8_t* type) noexcept;
  // Whether a chunk of this type and length may come next.
  bool Admits(const std::uint8_t* type, std::uint32_t length) noexcept;
  bool Fail(TFault fault) noexcept;

  TReadFunction read_;
  std::vector<std::uint8_t> buffer_;
  std::size_t buffer_pos_ = 0;
  std::size_t buffer_end_ = 0;

  std::uint64_t signature_left_ = 8;
  std::uint64_t chunk_left_ = 0;  // of the chunk being passed on: data and CRC
  // Of that chunk: the CRC of its type and of the data passed so far, and
  // how much of its data is still to pass.
  std::uint32_t chunk_crc_ = 0;
  std::uint64_t chunk_data_left_ = 0;
  std::uint64_t decoder_bytes_ = 0;
  std::array<std::uint8_t, 8> header_{};
  std::size_t header_pos_ = 0;
  std::size_t header_len_ = 0;
  bool first_chunk_ = true;
  bool idat_seen_ = false;
  bool idat_ended_ = false;  // a chunk the decoder sees has followed IDAT
  bool ended_ = false;       // IEND has been passed on
  TFault fault_ = TFault::kNone;
};

}  // namespace glyphstrip
