#include "composer/bmp/bmp_writer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <span>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "composer/base/byte_order.h"
#include "composer/base/errors.h"
#include "composer/base/string_table.h"
#include "composer/base/thread_budget.h"
#include "composer/image/unpremultiply_row.h"
#include "composer/io/atomic_file.h"

namespace glyphstrip {
namespace {

// Rows are made and written a band at a time: small enough that saving never
// holds a second copy of a big strip, that a band stays in the cache between
// its making and its write, and that the bands' fresh pages cost little
// beside a small strip. A band is at least one row.
constexpr std::size_t kBandBytes = std::size_t{1} << 18;
constexpr std::size_t kHeaderBytes = 14 + 40;
// The system takes one write to a file at a time: one part makes its band
// while the other writes.
constexpr int kSaveParts = 2;
// Rows handed to one call at a time when rows in memory are written as
// they are.
constexpr std::size_t kRowsPerCall = 1023;

using TBytes = std::span<const std::uint8_t>;

// Where the bytes go: `append` takes pieces that follow one another in the
// file; `write_at`, where the file can be written anywhere, puts bytes at
// an offset and may be called from several threads at once; `reserve`,
// where there is one, is told the file's size before anything is written.
struct TBmpOutput {
  std::function<void(std::span<const TBytes>)> append;
  std::function<void(std::uint64_t, TBytes)> write_at;
  std::function<void(std::uint64_t)> reserve;
};

[[noreturn]] void WriteFailed() {
  throw EWriteError(std::string(SWriteError));
}

std::array<std::uint8_t, kHeaderBytes> Headers(std::uint32_t width, std::uint32_t height,
                                               std::uint32_t image_bytes) {
  std::array<std::uint8_t, kHeaderBytes> h{};  // reserved, resolution and colour fields 0
  h[0] = 'B';
  h[1] = 'M';
  PutLittle32(&h[2], static_cast<std::uint32_t>(kHeaderBytes) + image_bytes);
  PutLittle32(&h[10], static_cast<std::uint32_t>(kHeaderBytes));
  PutLittle32(&h[14], 40);
  PutLittle32(&h[18], width);
  PutLittle32(&h[22], height);  // positive: rows bottom-up
  PutLittle16(&h[26], 1);
  PutLittle16(&h[28], 32);
  PutLittle32(&h[34], image_bytes);
  return h;
}

// The file's pixels in bands of about kBandBytes, in file order: whole rows
// where a row is shorter, else pieces of one row. Band j is the file's rows
// j·R … (j + 1)·R − 1 (the strip's rows from the bottom up), or piece
// j mod P of file row j / P.
class TBands {
 public:
  TBands(const TDisplayRows& rows, bool unpremultiply)
      : rows_(rows), unpremultiply_(unpremultiply) {
    if (rows.RowBytes() <= kBandBytes) {
      band_rows_ = static_cast<std::int32_t>(std::min<std::size_t>(
          kBandBytes / rows.RowBytes(), static_cast<std::size_t>(rows.Height())));
      band_columns_ = rows.Width();
      pieces_ = 1;
    } else {
      band_rows_ = 1;
      band_columns_ = static_cast<std::int32_t>(kBandBytes / 4);
      pieces_ = (rows.Width() + band_columns_ - 1) / band_columns_;
    }
  }

  std::int64_t Count() const {
    return pieces_ > 1 ? std::int64_t{rows_.Height()} * pieces_
                       : (rows_.Height() + band_rows_ - 1) / band_rows_;
  }
  // A band's buffer has room for the headers in front, which go out with
  // band 0 in one write; the band itself starts on a 64-byte boundary, as
  // its 32-bit pixels must.
  static constexpr std::size_t kHeaderRoom = 64;
  std::size_t BufferBytes() const {
    return kHeaderRoom + static_cast<std::size_t>(band_rows_) * band_columns_ * 4;
  }

  // Band j made in `buffer` (after the room for the headers): its bytes and
  // where in the file they go.
  std::pair<std::uint64_t, TBytes> Make(std::int64_t j, std::uint8_t* buffer,
                                        TDisplayRows::TRoom& room) const {
    buffer += kHeaderRoom;
    TDisplayRows::TWindow window;
    std::int64_t file_row = 0;
    if (pieces_ > 1) {
      file_row = j / pieces_;
      window.rows = 1;
      window.first_column = static_cast<std::int32_t>(j % pieces_) * band_columns_;
      window.columns = std::min(band_columns_, rows_.Width() - window.first_column);
    } else {
      file_row = j * band_rows_;
      window.rows =
          static_cast<std::int32_t>(std::min<std::int64_t>(band_rows_, rows_.Height() - file_row));
      window.columns = rows_.Width();
    }
    window.first_row = rows_.Height() - static_cast<std::int32_t>(file_row) - window.rows;
    const std::size_t row_bytes = static_cast<std::size_t>(window.columns) * 4;
    rows_.ReadPixels(window, buffer, row_bytes, true, room);
    const std::size_t bytes = static_cast<std::size_t>(window.rows) * row_bytes;
    if (unpremultiply_) {
      // The band is this save's own: the strip's pixels stay as the previews
      // hold them.
      UnpremultiplyRow(buffer, buffer, bytes / 4);
    }
    const std::uint64_t offset = kHeaderBytes +
                                 static_cast<std::uint64_t>(file_row) * rows_.RowBytes() +
                                 static_cast<std::uint64_t>(window.first_column) * 4;
    return {offset, TBytes(buffer, bytes)};
  }

 private:
  const TDisplayRows& rows_;
  bool unpremultiply_;
  std::int32_t band_rows_ = 1;
  std::int32_t band_columns_ = 1;
  std::int32_t pieces_ = 1;
};

void StreamBmp(const TDisplayRows& rows, bool unpremultiply, const TBmpOutput& sink) {
  if (rows.Width() <= 0 || rows.Height() <= 0) return;

  const std::size_t row_bytes = rows.RowBytes();
  const std::uint64_t image_bytes =
      std::uint64_t{row_bytes} * static_cast<std::uint64_t>(rows.Height());
  if (image_bytes > std::numeric_limits<std::uint32_t>::max() - kHeaderBytes) WriteFailed();
  const auto headers =
      Headers(static_cast<std::uint32_t>(rows.Width()), static_cast<std::uint32_t>(rows.Height()),
              static_cast<std::uint32_t>(image_bytes));
  if (sink.reserve) sink.reserve(kHeaderBytes + image_bytes);
  const std::int32_t height = rows.Height();

  // Rows already in memory with nothing to convert go to the file as they
  // are, bottom up, without a copy through a band.
  if (!unpremultiply && rows.RowInMemory(0) != nullptr) {
    std::vector<TBytes> pieces;
    pieces.reserve(kRowsPerCall + 1);
    pieces.emplace_back(headers.data(), headers.size());
    for (std::int32_t row = 0; row < height; ++row) {
      pieces.emplace_back(rows.RowInMemory(height - 1 - row), row_bytes);
      if (pieces.size() > kRowsPerCall || row + 1 == height) {
        sink.append(pieces);
        pieces.clear();
      }
    }
    return;
  }

  const TBands bands(rows, unpremultiply);
  const std::int64_t count = bands.Count();
  const TWorkShare share(count > 1 && sink.write_at ? kSaveParts : 1);
  const int parts = share.Parts();
  // The buffers and rooms are made here: mapping memory inside the split
  // would make the other part wait for the process's memory map.
  std::vector<std::unique_ptr<std::uint8_t[]>> buffers;
  for (int part = 0; part < parts; ++part) {
    buffers.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(bands.BufferBytes()));
  }
  std::vector<std::unique_ptr<TDisplayRows::TRoom>> rooms;
  for (int part = 0; part < parts; ++part) rooms.push_back(rows.MakeRoom());

  // Band 0 with the headers before it.
  const auto with_headers = [&headers](TBytes band) {
    auto* start = const_cast<std::uint8_t*>(band.data()) - kHeaderBytes;
    std::copy(headers.begin(), headers.end(), start);
    return TBytes(start, kHeaderBytes + band.size());
  };
  if (parts == 1) {
    for (std::int64_t j = 0; j < count; ++j) {
      TBytes band = bands.Make(j, buffers[0].get(), *rooms[0]).second;
      if (j == 0) band = with_headers(band);
      sink.append(std::span(&band, 1));
    }
    return;
  }

  // Each part takes the next band still to do, makes it and writes it at its
  // place in the file: the system takes one write at a time, and each part
  // makes its band while the other writes. Handing bands from a making
  // thread to a writing one cost a wake-up a band, about as much as writing
  // it; fixed halves left one thread working alone at the end.
  std::atomic<std::int64_t> next{0};
  share.Run([&](int part, const std::stop_token& stop) {
    std::uint8_t* buffer = buffers[static_cast<std::size_t>(part)].get();
    TDisplayRows::TRoom& room = *rooms[static_cast<std::size_t>(part)];
    for (std::int64_t j = next++; j < count && !stop.stop_requested(); j = next++) {
      const auto [offset, band] = bands.Make(j, buffer, room);
      if (j == 0) {
        sink.write_at(0, with_headers(band));
      } else {
        sink.write_at(offset, band);
      }
    }
  });
}

TBmpOutput StreamOutput(std::ostream& out) {
  TBmpOutput sink;
  sink.append = [&out](std::span<const TBytes> pieces) {
    for (const TBytes bytes : pieces) {
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
      if (!out) WriteFailed();
    }
  };
  return sink;
}

bool Unpremultiplies(const TImageData& image, TAlphaFormat alpha_format) {
  return alpha_format == afDefined && image.HasAlphaBytes();
}

}  // namespace

void WriteBmp(const TDisplayRows& rows, bool unpremultiply, std::ostream& out) {
  StreamBmp(rows, unpremultiply, StreamOutput(out));
}

void SaveBmpFile(const TDisplayRows& rows, bool unpremultiply, const std::string& file_name) {
  TAtomicFile file(file_name);
  TBmpOutput sink;
  sink.append = [&file](std::span<const TBytes> pieces) { file.Write(pieces); };
  if (file.Seekable()) {
    sink.write_at = [&file](std::uint64_t offset, TBytes bytes) { file.WriteAt(offset, bytes); };
    sink.reserve = [&file](std::uint64_t bytes) { file.Reserve(bytes); };
  }
  StreamBmp(rows, unpremultiply, sink);
  file.Commit();
}

void WriteBmp(const TImageData& image, TAlphaFormat alpha_format, std::ostream& out) {
  WriteBmp(TImageDisplayRows(image), Unpremultiplies(image, alpha_format), out);
}

void SaveBmpFile(const TImageData& image, TAlphaFormat alpha_format, const std::string& file_name) {
  // Rows of another layout are converted as they are written, after the
  // file is created.
  SaveBmpFile(TImageDisplayRows(image), Unpremultiplies(image, alpha_format), file_name);
}

}  // namespace glyphstrip
