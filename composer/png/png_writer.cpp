#include "composer/png/png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "composer/base/out_of_memory.h"
#include "composer/fast/unpremultiply_row.h"
#include "composer/image/display_layout.h"
#include "composer/io/atomic_file.h"
#include "composer/png/png_deflate.h"

namespace glyphstrip {
namespace {

constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// IDAT chunks this long: their 12-byte framing is lost in the data.
constexpr std::size_t kIdatBytes = std::size_t{1} << 20;

void PutBig32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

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
      const std::size_t n = std::min(bytes.size(), kIdatBytes - data_.size());
      data_.insert(data_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
      bytes = bytes.subspan(n);
      if (data_.size() == kIdatBytes) Flush();
    }
  }
  void Flush() {
    if (data_.empty()) return;
    WriteChunk(sink_, "IDAT", data_);
    data_.clear();
  }

 private:
  const TPngSink& sink_;
  std::vector<std::uint8_t> data_;
};

// Pixels already as the strip holds them: 32-bit B, G, R, fourth byte.
void BgraToRgba(std::uint8_t* row, std::size_t pixels) {
  for (std::size_t x = 0; x < pixels; ++x, row += 4) std::swap(row[0], row[2]);
}

}  // namespace

void WritePng(const TImageData& image, TAlphaFormat alpha_format, const TPngSink& sink) try {
  if (image.Empty()) return;
  // Anything but the strip's own format is drawn into it first, as the BMP
  // save does, so the file always holds 8-bit RGBA.
  const TDisplayLayoutImage source(image);
  const bool unpremultiply = alpha_format == afDefined && image.HasAlphaBytes();
  const auto width = static_cast<std::size_t>(source->width);

  sink(kSignature);
  std::array<std::uint8_t, 13> ihdr{};
  PutBig32(ihdr.data(), static_cast<std::uint32_t>(source->width));
  PutBig32(ihdr.data() + 4, static_cast<std::uint32_t>(source->height));
  ihdr[8] = 8;  // bits a sample
  ihdr[9] = 6;  // RGBA; compression, filter method and interlace stay 0
  WriteChunk(sink, "IHDR", ihdr);

  TIdatWriter idat(sink);
  DeflatePngRows(
      source->height, width * 4,
      [&source, unpremultiply, width](std::int32_t y, std::uint8_t* out) {
        if (unpremultiply) {
          UnpremultiplyRow(source->Row(y), out, width);
        } else {
          std::memcpy(out, source->Row(y), width * 4);
        }
        BgraToRgba(out, width);
      },
      [&idat](std::span<const std::uint8_t> bytes) { idat.Add(bytes); });
  idat.Flush();
  WriteChunk(sink, "IEND", {});
} catch (const std::bad_alloc&) {
  RaiseOutOfMemory();
}

void SavePngFile(const TImageData& image, TAlphaFormat alpha_format,
                 const std::string& file_name) try {
  TAtomicFile file(file_name);
  WritePng(image, alpha_format,
           [&file](std::span<const std::uint8_t> bytes) { file.Write(bytes); });
  file.Commit();
} catch (const std::bad_alloc&) {
  RaiseOutOfMemory();
}

}  // namespace glyphstrip
