/*
 * Turns display rows into a PNG byte stream for a sink. DeflatePngRows pulls rows through
 * TRgbaRows readers, which un-premultiply where asked and reorder the channels, and pushes its
 * compressed bytes to TIdatWriter, which cuts them into chunks. The signature and IHDR go out
 * before any row is read and IEND after the last flush, so the sink never has to seek. The image
 * overloads wrap the image as rows, and the file ones put an atomic file behind the sink.
 */
#include "composer/png/png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "composer/base/byte_order.h"
#include "composer/base/out_of_memory.h"
#include "composer/image/unpremultiply_row.h"
#include "composer/io/atomic_file.h"
#include "composer/png/png_deflate.h"

namespace glyphstrip {
namespace {

constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// IDAT chunks this long: their 12-byte framing is lost in the data.
constexpr std::size_t kIdatBytes = std::size_t{1} << 20;

// The length field counts the data alone, while the CRC covers type and data but not the length:
// an empty IEND is 12 bytes, 4 of length 0, 4 of type and 4 of CRC.
void WriteChunk(const TPngSink& sink, const char (&type)[5], std::span<const std::uint8_t> data) {
  std::array<std::uint8_t, 8> head{};
  PutBig32(head.data(), static_cast<std::uint32_t>(data.size()));
  std::memcpy(head.data() + 4, type, 4);
  uLong crc = crc32(0, head.data() + 4, 4);
  // crc32 with no buffer returns the initial value, not the running one.
  if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
  std::array<std::uint8_t, 4> tail{};
  PutBig32(tail.data(), static_cast<std::uint32_t>(crc));
  sink(head);
  if (!data.empty()) sink(data);
  sink(tail);
}

// The zlib stream cut into IDAT chunks of kIdatBytes, the last one shorter.
class TIdatWriter {
 public:
  explicit TIdatWriter(const TPngSink& sink) : sink_(sink) { data_.reserve(kIdatBytes); }
  void Add(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
      // Takes no more than the chunk has room for, so the reserved buffer never grows: with
      // 1,048,000 bytes held, a 1,000-byte piece gives 576 to this chunk and 424 to the next.
      const std::size_t n = std::min(bytes.size(), kIdatBytes - data_.size());
      data_.insert(data_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
      bytes = bytes.subspan(n);
      if (data_.size() == kIdatBytes) Flush();
    }
  }
  // Also called once after the last row for the short remainder; when the stream ended exactly on
  // a chunk boundary there is none, and no empty IDAT is written.
  void Flush() {
    if (data_.empty()) return;
    WriteChunk(sink_, "IDAT", data_);
    data_.clear();
  }

 private:
  const TPngSink& sink_;
  std::vector<std::uint8_t> data_;
};

// Rows as the strip holds them, made ready for the filter: un-premultiplied
// where asked, then R and B swapped.
class TRgbaRows final : public TPngRowReader {
 public:
  // Each reader has a room of its own, but the rows are held by reference and must outlive it.
  TRgbaRows(const TDisplayRows& rows, bool unpremultiply)
      : rows_(rows), unpremultiply_(unpremultiply), room_(rows.MakeRoom()) {}

  void Read(std::int32_t first, std::int32_t count, std::uint8_t* out) override {
    rows_.ReadRows(first, count, out, rows_.RowBytes(), false, *room_);
    // The rows were read with their own length as the stride, so they lie without gaps and are
    // handled as one run: 3 rows of 40 bytes are 30 pixels.
    const std::size_t pixels = static_cast<std::size_t>(count) * rows_.RowBytes() / 4;
    if (unpremultiply_) UnpremultiplyRow(out, out, pixels);
    for (std::size_t x = 0; x < pixels; ++x, out += 4) std::swap(out[0], out[2]);
  }

 private:
  const TDisplayRows& rows_;
  bool unpremultiply_;
  std::unique_ptr<TDisplayRows::TRoom> room_;
};

bool Unpremultiplies(const TImageData& image, TAlphaFormat alpha_format) {
  return alpha_format == afDefined && image.HasAlphaBytes();
}

}  // namespace

void WritePng(const TDisplayRows& rows, bool unpremultiply, const TPngSink& sink) try {
  if (rows.Width() <= 0 || rows.Height() <= 0) return;
  sink(kSignature);
  std::array<std::uint8_t, 13> ihdr{};
  PutBig32(ihdr.data(), static_cast<std::uint32_t>(rows.Width()));
  PutBig32(ihdr.data() + 4, static_cast<std::uint32_t>(rows.Height()));
  ihdr[8] = 8;  // bits a sample
  ihdr[9] = 6;  // RGBA; compression, filter method and interlace stay 0
  WriteChunk(sink, "IHDR", ihdr);

  TIdatWriter idat(sink);
  DeflatePngRows(
      rows.Height(), rows.RowBytes(),
      [&rows, unpremultiply] { return std::make_unique<TRgbaRows>(rows, unpremultiply); },
      [&idat](std::span<const std::uint8_t> bytes) { idat.Add(bytes); });
  idat.Flush();
  WriteChunk(sink, "IEND", {});
} catch (const std::bad_alloc&) {
  RaiseOutOfMemory();
}

void SavePngFile(const TDisplayRows& rows, bool unpremultiply, const std::string& file_name) try {
  TAtomicFile file(file_name);
  WritePng(rows, unpremultiply,
           [&file](std::span<const std::uint8_t> bytes) { file.Write(bytes); });
  // A strip without pixels gets here too, with nothing written.
  file.Commit();
} catch (const std::bad_alloc&) {
  RaiseOutOfMemory();
}

void WritePng(const TImageData& image, TAlphaFormat alpha_format, const TPngSink& sink) {
  WritePng(TImageDisplayRows(image), Unpremultiplies(image, alpha_format), sink);
}

void SavePngFile(const TImageData& image, TAlphaFormat alpha_format, const std::string& file_name) {
  SavePngFile(TImageDisplayRows(image), Unpremultiplies(image, alpha_format), file_name);
}

}  // namespace glyphstrip
