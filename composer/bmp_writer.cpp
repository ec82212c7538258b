#include "bmp_writer.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <ostream>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "atomic_file.h"
#include "bitmap_pixels.h"
#include "errors.h"
#include "pixel_ops.h"
#include "string_table.h"
#include "unpremultiply_row.h"

namespace glyphstrip {
namespace {

// Small enough that saving never holds a second copy of a big strip, that
// two chunks stay in the cache while one is converted and the other written,
// and that their fresh pages cost little beside a small strip; 1 MiB chunks
// made a 16 MiB strip's whole run 15 % slower.
constexpr std::size_t kChunkBytes = std::size_t{1} << 18;
constexpr std::size_t kHeaderBytes = 14 + 40;

using TBytes = std::span<const std::uint8_t>;
// Each call's pieces follow one another in the file.
using TByteSink = std::function<void(std::span<const TBytes>)>;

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

// The number of cores is read from the system once, and only for a strip
// of more than one chunk.
bool TwoCores() {
  static const bool two = std::thread::hardware_concurrency() >= 2;
  return two;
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
        sink(pieces);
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

  std::vector<std::uint8_t> first(capacity);
  if (chunks == 1 || !TwoCores()) {
    for (std::int32_t j = 0; j < chunks; ++j) {
      const TBytes bytes = fill(j, first.data());
      sink(std::span(&bytes, 1));
    }
    return;
  }
  // A second thread fills the next chunk while this one writes the last:
  // the system's copy into the file and the conversion overlap.
  std::vector<std::uint8_t> second(capacity);
  std::array<std::uint8_t*, 2> buffers{first.data(), second.data()};
  std::array<std::span<const std::uint8_t>, 2> filled{};
  std::array<bool, 2> ready{false, false};
  bool stop = false;
  std::mutex mutex;
  std::condition_variable changed;
  std::thread producer([&] {
    for (std::int32_t j = 0; j < chunks; ++j) {
      const std::size_t b = static_cast<std::size_t>(j % 2);
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stop || !ready[b]; });
        if (stop) return;
      }
      const auto bytes = fill(j, buffers[b]);
      {
        const std::lock_guard lock(mutex);
        filled[b] = bytes;
        ready[b] = true;
      }
      changed.notify_all();
    }
  });
  try {
    for (std::int32_t j = 0; j < chunks; ++j) {
      const std::size_t b = static_cast<std::size_t>(j % 2);
      TBytes bytes;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return ready[b]; });
        bytes = filled[b];
      }
      sink(std::span(&bytes, 1));
      {
        const std::lock_guard lock(mutex);
        ready[b] = false;
      }
      changed.notify_all();
    }
  } catch (...) {
    {
      const std::lock_guard lock(mutex);
      stop = true;
    }
    changed.notify_all();
    producer.join();
    throw;
  }
  producer.join();
}

}  // namespace

void WriteBmp(const TImageData& image, TAlphaFormat alpha_format, std::ostream& out) {
  StreamBmp(image, alpha_format, [&out](std::span<const TBytes> pieces) {
    for (const TBytes bytes : pieces) {
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
      if (!out) WriteFailed();
    }
  });
}

void SaveBmpFile(const TImageData& image, TAlphaFormat alpha_format, const std::string& file_name) {
  TAtomicFile file(file_name);
  StreamBmp(image, alpha_format, [&file](std::span<const TBytes> pieces) { file.Write(pieces); });
  file.Commit();
}

}  // namespace glyphstrip
