#include "bmp_writer.h"

#include <algorithm>
#include <array>
#include <atomic>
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
#include "side_thread.h"
#include "string_table.h"
#include "unpremultiply_row.h"

namespace glyphstrip {
namespace {

// Small enough that saving never holds a second copy of a big strip, that a
// chunk stays in the cache between its conversion and its write, and that
// the chunks' fresh pages cost little beside a small strip; 1 MiB chunks
// made a 16 MiB strip's whole run 15 % slower.
constexpr std::size_t kChunkBytes = std::size_t{1} << 18;
constexpr std::size_t kHeaderBytes = 14 + 40;

using TBytes = std::span<const std::uint8_t>;

// Where the bytes go: `append` takes pieces that follow one another in the
// file; `write_at`, where the file can be written anywhere, puts bytes at
// an offset and may be called from two threads at once.
struct TByteSink {
  std::function<void(std::span<const TBytes>)> append;
  std::function<void(std::uint64_t, TBytes)> write_at;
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

  const auto headers =
      Headers(static_cast<std::uint32_t>(source->width), static_cast<std::uint32_t>(source->height),
              static_cast<std::uint32_t>(image_bytes));
  const std::int32_t height = source->height;
  const std::int32_t rows_per_chunk =
      static_cast<std::int32_t>(std::clamp<std::size_t>(kChunkBytes / row_bytes, 1, height));
  const std::int32_t chunks = (height + rows_per_chunk - 1) / rows_per_chunk;
  const std::size_t capacity = kHeaderBytes + static_cast<std::size_t>(rows_per_chunk) * row_bytes;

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

  // Chunk j: the headers first for j = 0, then file rows from the bottom up,
  // each un-premultiplied from the strip's row into the chunk in one pass,
  // so the strip's own pixels stay as the previews hold them.
  const auto fill = [&](std::int32_t j, std::uint8_t* chunk) {
    std::size_t used = 0;
    if (j == 0) {
      std::memcpy(chunk, headers.data(), headers.size());
      used = headers.size();
    }
    const std::int32_t end = std::min(height, (j + 1) * rows_per_chunk);
    for (std::int32_t row = j * rows_per_chunk; row < end; ++row, used += row_bytes) {
      std::uint8_t* out = chunk + used;
      UnpremultiplyRow(source->Row(height - 1 - row), out, static_cast<std::size_t>(source->width));
    }
    return std::span<const std::uint8_t>(chunk, used);
  };

  if (chunks == 1 || !sink.write_at || !SecondCoreAvailable()) {
    std::vector<std::uint8_t> chunk(capacity);
    for (std::int32_t j = 0; j < chunks; ++j) {
      const TBytes bytes = fill(j, chunk.data());
      sink.append(std::span(&bytes, 1));
    }
    return;
  }

  // Two threads, each taking the next chunk still to do, converting it and
  // writing it at its place in the file: the system takes one write at a
  // time, and each thread converts while the other writes. Handing chunks
  // from a converting thread to a writing one cost a wake-up a chunk, about
  // as much as writing it; fixed halves left one thread working alone at the
  // end for a third of the save.
  std::atomic<std::int32_t> next{0};
  std::atomic<bool> failed{false};
  const auto write_chunks = [&](std::uint8_t* chunk) {
    try {
      for (std::int32_t j = next++; j < chunks && !failed.load(); j = next++) {
        const std::uint64_t offset =
            j == 0 ? 0 : kHeaderBytes + std::uint64_t{row_bytes} * rows_per_chunk * j;
        sink.write_at(offset, fill(j, chunk));
      }
    } catch (...) {
      failed.store(true);  // the other thread stops before its next chunk
      throw;
    }
  };
  // Both chunks are made here: mapping memory inside the split would make
  // the other thread wait for the process's memory map.
  std::vector<std::uint8_t> chunk(capacity);
  std::vector<std::uint8_t> other_chunk(capacity);
  RunSideBySide([&] { write_chunks(chunk.data()); }, [&] { write_chunks(other_chunk.data()); });
}

}  // namespace

void WriteBmp(const TImageData& image, TAlphaFormat alpha_format, std::ostream& out) {
  TByteSink sink;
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
  TByteSink sink;
  sink.append = [&file](std::span<const TBytes> pieces) { file.Write(pieces); };
  if (file.Seekable()) {
    sink.write_at = [&file](std::uint64_t offset, TBytes bytes) { file.WriteAt(offset, bytes); };
  }
  StreamBmp(image, alpha_format, sink);
  file.Commit();
}

}  // namespace glyphstrip
