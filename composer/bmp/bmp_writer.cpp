#include "composer/bmp/bmp_writer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "composer/base/errors.h"
#include "composer/base/string_table.h"
#include "composer/fast/unpremultiply_row.h"
#include "composer/fast/work_split.h"
#include "composer/image/display_layout.h"
#include "composer/image/pixel_ops.h"
#include "composer/io/atomic_file.h"

namespace glyphstrip {
namespace {

// Small enough that saving never holds a second copy of a big strip, that a
// chunk stays in the cache between its conversion and its write, and that
// the chunks' fresh pages cost little beside a small strip. Whole pages.
constexpr std::size_t kChunkBytes = std::size_t{1} << 18;
static_assert(kChunkBytes % 65536 == 0);
constexpr std::size_t kHeaderBytes = 14 + 40;

using TBytes = std::span<const std::uint8_t>;

// Where the bytes go: `append` takes pieces that follow one another in the
// file; `write_at`, where the file can be written anywhere, puts bytes at
// an offset and may be called from two threads at once; `reserve`, where
// there is one, is told the file's size before anything is written.
struct TBmpOutput {
  std::function<void(std::span<const TBytes>)> append;
  std::function<void(std::uint64_t, TBytes)> write_at;
  std::function<void(std::uint64_t)> reserve;
};

// Rows handed to one call at a time when the strip's own rows are written.
constexpr std::size_t kRowsPerCall = 1023;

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

void StreamBmp(const TImageData& image, TAlphaFormat alpha_format, const TBmpOutput& sink) {
  if (image.Empty()) return;

  // The strip is always in the display format, which is the file's 32-bit
  // layout; anything else is drawn into one first.
  const TDisplayLayoutImage source(image);
  const bool unpremultiply = alpha_format == afDefined && image.HasAlphaBytes();

  const std::size_t row_bytes = static_cast<std::size_t>(source->width) * 4;
  const std::uint64_t image_bytes =
      std::uint64_t{row_bytes} * static_cast<std::uint64_t>(source->height);
  if (image_bytes > std::numeric_limits<std::uint32_t>::max() - kHeaderBytes) WriteFailed();

  const auto headers =
      Headers(static_cast<std::uint32_t>(source->width), static_cast<std::uint32_t>(source->height),
              static_cast<std::uint32_t>(image_bytes));
  const std::uint64_t file_bytes = kHeaderBytes + image_bytes;
  if (sink.reserve) sink.reserve(file_bytes);
  const std::int32_t height = source->height;
  const auto width = static_cast<std::uint64_t>(source->width);
  // Nothing to convert: the strip's own rows go to the file, bottom up,
  // without a copy through a chunk.
  if (!unpremultiply) {
    std::vector<TBytes> pieces;
    pieces.reserve(kRowsPerCall + 1);
    pieces.emplace_back(headers.data(), headers.size());
    for (std::int32_t row = 0; row < height; ++row) {
      pieces.emplace_back(source->Row(height - 1 - row), row_bytes);
      if (pieces.size() > kRowsPerCall || row + 1 == height) {
        sink.append(pieces);
        pieces.clear();
      }
    }
    return;
  }

  // Chunk j is the file's bytes j·C … (j + 1)·C − 1, so that every write but
  // the last covers whole pages of the file: writes ending part-way into a
  // page are slower on the system's side, and two parts would share those
  // pages. Its pixels are un-premultiplied from the strip's rows straight
  // into it, so the strip's own pixels stay as the previews hold them; a
  // pixel cut by the chunk's start or end is converted whole, its other
  // bytes going to room kept on either side.
  const auto chunks = static_cast<std::int64_t>((file_bytes + kChunkBytes - 1) / kChunkBytes);
  constexpr std::size_t kRoom = 4;
  const std::size_t capacity =
      kRoom + static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, file_bytes)) + kRoom;
  const auto fill = [&](std::int64_t j, std::uint8_t* buffer) {
    const std::uint64_t begin = static_cast<std::uint64_t>(j) * kChunkBytes;
    const std::uint64_t end = std::min(begin + kChunkBytes, file_bytes);
    std::uint8_t* chunk = buffer + kRoom;
    if (begin < kHeaderBytes) {
      std::memcpy(chunk, headers.data() + begin,
                  std::min<std::uint64_t>(end, kHeaderBytes) - begin);
    }
    const std::uint64_t pixels_begin = std::max<std::uint64_t>(begin, kHeaderBytes);
    if (pixels_begin < end) {
      // Pixel p of the file, rows bottom up, starts at byte 54 + 4·p.
      std::uint64_t p = (pixels_begin - kHeaderBytes) / 4;
      const std::uint64_t p_end = (end - kHeaderBytes + 3) / 4;
      std::uint8_t* out = chunk + (pixels_begin - begin) - (pixels_begin - kHeaderBytes) % 4;
      while (p < p_end) {
        const std::uint64_t row = p / width;
        const std::uint64_t column = p % width;
        const std::uint64_t n = std::min(width - column, p_end - p);
        UnpremultiplyRow(
            source->Row(static_cast<int>(height - 1 - static_cast<std::int64_t>(row))) + column * 4,
            out, static_cast<std::size_t>(n));
        out += n * 4;
        p += n;
      }
    }
    return TBytes(chunk, static_cast<std::size_t>(end - begin));
  };

  const int parts = chunks > 1 && sink.write_at ? SplitParts() : 1;
  if (parts == 1) {
    std::vector<std::uint8_t> chunk(capacity);
    for (std::int64_t j = 0; j < chunks; ++j) {
      const TBytes bytes = fill(j, chunk.data());
      sink.append(std::span(&bytes, 1));
    }
    return;
  }

  // Each part takes the next chunk still to do, converts it and writes it at
  // its place in the file: the system takes one write at a time, and each
  // part converts while the other writes. Handing chunks from a converting
  // thread to a writing one cost a wake-up a chunk, about as much as writing
  // it; fixed halves left one thread working alone at the end.
  std::atomic<std::int64_t> next{0};
  // The buffers are made here: mapping memory inside the split would make
  // the other part wait for the process's memory map.
  std::vector<std::vector<std::uint8_t>> buffers(static_cast<std::size_t>(parts),
                                                 std::vector<std::uint8_t>(capacity));
  SplitWork(parts, [&](int part, const std::stop_token& stop) {
    std::uint8_t* buffer = buffers[static_cast<std::size_t>(part)].data();
    for (std::int64_t j = next++; j < chunks && !stop.stop_requested(); j = next++) {
      sink.write_at(static_cast<std::uint64_t>(j) * kChunkBytes, fill(j, buffer));
    }
  });
}

}  // namespace

void WriteBmp(const TImageData& image, TAlphaFormat alpha_format, std::ostream& out) {
  TBmpOutput sink;
  sink.append = [&out](std::span<const TBytes> pieces) {
    for (const TBytes bytes : pieces) {
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
      if (!out) WriteFailed();
    }
  };
  StreamBmp(image, alpha_format, sink);
}

void SaveBmpFile(const TImageData& image, TAlphaFormat alpha_format, const std::string& file_name) {
  TAtomicFile file(file_name);
  TBmpOutput sink;
  sink.append = [&file](std::span<const TBytes> pieces) { file.Write(pieces); };
  if (file.Seekable()) {
    sink.write_at = [&file](std::uint64_t offset, TBytes bytes) { file.WriteAt(offset, bytes); };
    sink.reserve = [&file](std::uint64_t bytes) { file.Reserve(bytes); };
  }
  StreamBmp(image, alpha_format, sink);
  file.Commit();
}

}  // namespace glyphstrip
