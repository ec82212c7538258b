// Reading a BMP file from disk: open, check it is a regular file, read its
// headers, then its rows straight into an image or a caller's rows.
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "composer/base/byte_reader.h"
#include "composer/base/errors.h"
#include "composer/base/string_table.h"
#include "composer/bmp/bmp_file.h"
#include "composer/bmp/bmp_layout.h"
#include "composer/bmp/bmp_reader.h"

namespace glyphstrip {
namespace {

// Enough for the headers and colour table of nearly every file in one read.
constexpr std::size_t kFirstRead = std::size_t{64} << 10;
// Rows handed to one preadv; the system's limit on buffers a call is 1024.
constexpr std::size_t kRowsPerRead = TBmpFile::kMaxRowsRead;
// Fourth bytes are looked for in chunks; a picture with alpha ends the
// search in its first one.
constexpr std::size_t kScanChunk = std::size_t{256} << 10;

[[noreturn]] void ReadFailed() {
  throw EReadError(std::string(SReadError));
}

// Reads up to `size` bytes at `offset`; fewer only when the file ends first.
std::size_t ReadAt(int fd, std::size_t offset, std::uint8_t* into, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    const ssize_t n =
        ::pread(fd, into + filled, size - filled, static_cast<off_t>(offset + filled));
    if (n < 0) {
      if (errno == EINTR) continue;
      ReadFailed();
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  return filled;
}

// Fills the buffers of `iov` from `offset` on; false when the file ends
// first (it shrank since it was opened), the rest of the buffers then zero.
bool ReadVectorAt(int fd, std::size_t offset, iovec* iov, int count) {
  while (count > 0) {
    const ssize_t n = ::preadv(fd, iov, count, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      ReadFailed();
    }
    if (n == 0) {
      for (int i = 0; i < count; ++i) std::memset(iov[i].iov_base, 0, iov[i].iov_len);
      return false;
    }
    offset += static_cast<std::size_t>(n);
    auto got = static_cast<std::size_t>(n);
    while (count > 0 && got >= iov->iov_len) {
      got -= iov->iov_len;
      ++iov;
      --count;
    }
    if (count > 0) {
      iov->iov_base = static_cast<std::uint8_t*>(iov->iov_base) + got;
      iov->iov_len -= got;
    }
  }
  return true;
}

// Uncompressed rows go from the file straight into their image rows, a
// batch of rows a system call; rows the file does not reach stay zero.
void ReadRows(int fd, const TBmpLayout& layout, std::size_t bytes, TImageData& image) {
  const std::size_t stride = image.stride;
  std::vector<iovec> iov;
  iov.reserve(kRowsPerRead);
  std::size_t offset = layout.data_offset;
  for (std::int32_t row = 0; row < image.height && bytes > 0;) {
    iov.clear();
    const std::size_t batch_offset = offset;
    for (; row < image.height && bytes > 0 && iov.size() < kRowsPerRead; ++row) {
      const std::size_t n = std::min(stride, bytes);
      iov.push_back({image.Row(BmpImageRow(layout, image, row)), n});
      bytes -= n;
      offset += n;
    }
    if (!ReadVectorAt(fd, batch_offset, iov.data(), static_cast<int>(iov.size()))) return;
  }
}

}  // namespace

TBmpFile::TBmpFile(const std::string& file_name) : file_(file_name) {
  // Only the headers and the colour table are read here; a file that
  // shrinks while it is read is parsed as far as it went.
  file_size_ = static_cast<std::size_t>(file_.Size());
  head_.resize(std::min(file_size_, kFirstRead));
  const std::size_t asked = head_.size();
  head_.resize(ReadAt(file_.Descriptor(), 0, head_.data(), asked));
  if (head_.size() < asked) file_size_ = head_.size();
  // What follows the bitmap header (the mask block and the colour table)
  // is read from where the header ends; a header longer than the first
  // read (its size can say 4 GiB) is passed over, never held.
  const std::size_t head_bytes = std::min(file_size_, BmpHeadBytes(head_));
  const std::uint64_t header_end = BmpHeaderEnd(head_);
  std::size_t tail_at = head_.size();
  std::vector<std::uint8_t> tail;
  if (head_bytes > head_.size() && header_end <= head_.size()) {
    const std::size_t had = head_.size();
    head_.resize(head_bytes);
    head_.resize(had + ReadAt(file_.Descriptor(), had, head_.data() + had, head_bytes - had));
    if (head_.size() < head_bytes) file_size_ = head_.size();
    tail_at = head_.size();
  } else if (head_bytes > head_.size()) {
    tail_at = static_cast<std::size_t>(std::min<std::uint64_t>(header_end, file_size_));
    tail.resize(head_bytes - tail_at);
    tail.resize(ReadAt(file_.Descriptor(), tail_at, tail.data(), tail.size()));
    if (tail_at + tail.size() < head_bytes) file_size_ = tail_at + tail.size();
  }
  if (file_size_ == 0) {
    empty_ = true;
    facts_ = std::move(*TImageData::CreateDevice(0, 0));
    return;
  }
  layout_ = ReadBmpLayout(TByteReader(head_, tail_at, tail, file_size_));
  facts_ = DescribeBmpImage(layout_);
  pixel_bytes_ = BmpPixelBytes(layout_, facts_, file_size_);
  FinishBmpImage(TBmpLayout(layout_), facts_);
}

TBmpFile::~TBmpFile() = default;

std::shared_ptr<TImageData> TBmpFile::ReadImage() const {
  if (empty_) return TImageData::CreateDevice(0, 0);
  TBmpLayout layout = layout_;
  auto image = CreateBmpImage(layout);
  if (layout.data_offset + pixel_bytes_ <= head_.size()) {
    // A small file is already whole in the head.
    FillBmpPixels(layout, std::span(head_).subspan(layout.data_offset, pixel_bytes_), *image);
  } else if (layout.header.IsRle()) {
    // Decoded as it is read: the stream's size field may claim 4 GiB, and
    // decoding usually ends long before.
    std::size_t offset = layout.data_offset;
    std::size_t left = pixel_bytes_;
    DecodeBmpRle(
        layout,
        [this, &offset, &left](std::uint8_t* into, std::size_t size) {
          const std::size_t n = ReadAt(file_.Descriptor(), offset, into, std::min(size, left));
          offset += n;
          left -= n;
          return n;
        },
        *image);
  } else {
    ReadRows(file_.Descriptor(), layout, pixel_bytes_, *image);
  }
  FinishBmpImage(std::move(layout), *image);
  return image;
}

void TBmpFile::ReadImageRows(std::int32_t first, std::int32_t count, std::size_t begin,
                             std::size_t span, std::uint8_t* into) const {
  const std::size_t stride = facts_.stride;
  const std::int32_t height = facts_.height;
  std::array<iovec, kMaxRowsRead> iov;
  int n = 0;
  std::size_t offset = 0;
  // File rows run bottom-up unless the file is top-down; walking them in file
  // order makes a batch of whole rows one stretch of the file, read in one
  // call. Parts of rows lie apart and are read one by one.
  const bool top_down = layout_.header.height < 0;
  const bool whole_rows = begin == 0 && span == stride;
  // A small file is already whole in the head.
  const bool in_head = layout_.data_offset + pixel_bytes_ <= head_.size();
  for (std::int32_t k = 0; k < count; ++k) {
    const std::int32_t image_row = top_down ? first + k : first + count - 1 - k;
    const std::int32_t file_row = top_down ? image_row : height - 1 - image_row;
    std::uint8_t* out = into + static_cast<std::size_t>(image_row - first) * span;
    const std::size_t start = static_cast<std::size_t>(file_row) * stride + begin;
    const std::size_t present = start < pixel_bytes_ ? std::min(span, pixel_bytes_ - start) : 0;
    std::memset(out + present, 0, span - present);
    if (present == 0) continue;
    if (in_head) {
      std::memcpy(out, head_.data() + layout_.data_offset + start, present);
      continue;
    }
    if (!whole_rows) {
      iovec one{out, present};
      ReadVectorAt(file_.Descriptor(), layout_.data_offset + start, &one, 1);
      continue;
    }
    if (n == 0) offset = layout_.data_offset + start;
    iov[static_cast<std::size_t>(n++)] = {out, present};
  }
  if (n > 0) ReadVectorAt(file_.Descriptor(), offset, iov.data(), n);
}

bool TBmpFile::FourthBytesAllZero() const {
  if (empty_ || facts_.bits_per_pixel != 32 || facts_.decoded_from_rle) return false;
  // Pixels start at a multiple of 4 from data_offset, so the fourth byte of
  // each is at 3 mod 4 from there. The head already holds the first of them;
  // a picture with alpha nearly always ends the search there.
  const auto zero_from = [](const std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 3; i < n; i += 4) {
      if (p[i] != 0) return false;
    }
    return true;
  };
  std::size_t done = 0;
  if (layout_.data_offset < head_.size()) {
    done = std::min(pixel_bytes_, (head_.size() - layout_.data_offset) / 4 * 4);
    if (!zero_from(head_.data() + layout_.data_offset, done)) return false;
  }
  std::vector<std::uint8_t> chunk;
  while (done < pixel_bytes_) {
    const std::size_t want = std::min(kScanChunk, pixel_bytes_ - done);
    chunk.resize(want);
    const std::size_t got =
        ReadAt(file_.Descriptor(), layout_.data_offset + done, chunk.data(), want);
    if (!zero_from(chunk.data(), got)) return false;
    if (got < want) break;
    done += got;
  }
  return true;
}

std::shared_ptr<TImageData> ReadBmpFile(const std::string& file_name) {
  return TBmpFile(file_name).ReadImage();
}

}  // namespace glyphstrip
