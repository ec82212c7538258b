#include "bmp_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "atomic_file.h"
#include "bitmap_pixels.h"
#include "errors.h"
#include "pixel_ops.h"
#include "string_table.h"

namespace glyphstrip {
namespace {

// Large enough that a glyph strip is a handful of system calls, small enough
// that saving never holds a second copy of a big strip.
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
constexpr std::size_t kHeaderBytes = 14 + 40;

using TByteSink = std::function<void(std::span<const std::uint8_t>)>;

[[noreturn]] void WriteFailed() {
  throw EWriteError(std::string(SWriteError));
}

void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* p, std::uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}

std::array<std::uint8_t, kHeaderBytes> Headers(std::uint32_t width, std::uint32_t height,
                                               std::uint32_t image_bytes) {
  std::array<std::uint8_t, kHeaderBytes> h{};  // reserved, resolution and colour fields 0
  h[0] = 'B';
  h[1] = 'M';
  Put32(&h[2], static_cast<std::uint32_t>(kHeaderBytes) + image_bytes);
  Put32(&h[10], static_cast<std::uint32_t>(kHeaderBytes));
  Put32(&h[14], 40);
  Put32(&h[18], width);
  Put32(&h[22], height);  // positive: rows bottom-up
  Put16(&h[26], 1);
  Put16(&h[28], 32);
  Put32(&h[34], image_bytes);
  return h;
}

// c' for every (alpha, colour) pair, so the save costs one lookup a channel.
const std::array<std::uint8_t, 256 * 256>& UnpremultiplyTable() {
  static const auto table = [] {
    std::array<std::uint8_t, 256 * 256> t{};
    for (std::uint32_t a = 0; a < 256; ++a) {
      for (std::uint32_t c = 0; c < 256; ++c) t[a * 256 + c] = Unpremultiply(c, a);
    }
    return t;
  }();
  return table;
}

void UnpremultiplyRow(std::uint8_t* p, std::size_t pixels) {
  const auto& table = UnpremultiplyTable();
  for (std::size_t i = 0; i < pixels; ++i, p += 4) {
    const std::uint8_t* column = &table[std::size_t{p[3]} * 256];
    p[0] = column[p[0]];
    p[1] = column[p[1]];
    p[2] = column[p[2]];
  }
}

// Pixels already laid out as the file holds them: 32-bit B, G, R, fourth byte.
bool InFileLayout(const TImageData& image) {
  return image.bits_per_pixel == 32 && image.HasAlphaBytes() &&
         image.masks[0].mask == 0x00FF0000u && image.masks[1].mask == 0x0000FF00u &&
         image.masks[2].mask == 0x000000FFu;
}

void StreamBmp(const TImageData& image, TAlphaFormat alpha_format, const TByteSink& sink) {
  if (image.Empty()) return;

  // The strip is always in the display format; anything else is drawn into
  // one first so that the file is still the 32-bit layout.
  std::shared_ptr<TImageData> converted;
  const TImageData* source = &image;
  if (!InFileLayout(image)) {
    converted = TImageData::CreateDevice(image.width, image.height);
    StretchCopy(*converted, Rect(0, 0, image.width, image.height), image,
                Rect(0, 0, image.width, image.height));
    source = converted.get();
  }
  const bool unpremultiply = alpha_format == afDefined && image.HasAlphaBytes();

  const std::size_t row_bytes = static_cast<std::size_t>(source->width) * 4;
  const std::uint64_t image_bytes =
      std::uint64_t{row_bytes} * static_cast<std::uint64_t>(source->height);
  if (image_bytes > std::numeric_limits<std::uint32_t>::max() - kHeaderBytes) WriteFailed();

  const std::size_t capacity = static_cast<std::size_t>(
      std::min<std::uint64_t>(std::max(kChunkBytes, row_bytes), kHeaderBytes + image_bytes));
  std::vector<std::uint8_t> chunk(capacity);
  const auto headers =
      Headers(static_cast<std::uint32_t>(source->width), static_cast<std::uint32_t>(source->height),
              static_cast<std::uint32_t>(image_bytes));
  std::memcpy(chunk.data(), headers.data(), headers.size());
  std::size_t used = headers.size();

  // Rows go out bottom-up; each is copied into the chunk and un-premultiplied
  // there, so the strip's own pixels stay as the previews hold them.
  for (std::int32_t y = source->height - 1; y >= 0; --y) {
    if (used + row_bytes > capacity) {
      sink(std::span(chunk.data(), used));
      used = 0;
    }
    std::uint8_t* out = chunk.data() + used;
    std::memcpy(out, source->Row(y), row_bytes);
    if (unpremultiply) UnpremultiplyRow(out, static_cast<std::size_t>(source->width));
    used += row_bytes;
  }
  sink(std::span(chunk.data(), used));
}

}  // namespace

void WriteBmp(const TImageData& image, TAlphaFormat alpha_format, std::ostream& out) {
  StreamBmp(image, alpha_format, [&out](std::span<const std::uint8_t> bytes) {
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) WriteFailed();
  });
}

void SaveBmpFile(const TImageData& image, TAlphaFormat alpha_format, const std::string& file_name) {
  TAtomicFile file(file_name);
  StreamBmp(image, alpha_format,
            [&file](std::span<const std::uint8_t> bytes) { file.Write(bytes); });
  file.Commit();
}

}  // namespace glyphstrip
