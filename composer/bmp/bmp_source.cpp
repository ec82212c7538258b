#include "composer/bmp/bmp_source.h"

#include <sys/uio.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <span>
#include <utility>

#include "composer/base/byte_reader.h"
#include "composer/image/cell_samples.h"

namespace glyphstrip {
namespace {

// Enough for the headers and colour table of nearly every file in one read.
constexpr std::size_t kFirstRead = std::size_t{64} << 10;
// Fourth bytes are looked for in chunks; a picture with alpha ends the
// search in its first one.
constexpr std::size_t kScanChunk = std::size_t{256} << 10;
constexpr std::uint32_t kFourthByte = 0xFF000000u;

// Whether every fourth byte of a run of 32-bit pixels is zero.
bool FourthBytesZero(const std::uint8_t* pixels, std::size_t bytes) {
  for (std::size_t i = 3; i < bytes; i += 4) {
    if (pixels[i] != 0) return false;
  }
  return true;
}

// The loaded image's rule for fourth bytes that are padding: they become 255.
// `bytes` of whole pixels from a pixel's first byte on.
void MakeFourthBytesOpaque(std::uint8_t* pixels, std::size_t bytes) {
  for (std::size_t i = 3; i < bytes; i += 4) pixels[i] = 255;
}

}  // namespace

// The rows of an uncompressed file as a copy's source, read straight from
// the file: the copy sees the pixels LoadFromFile would have put in memory.
class TBmpSource::TFileRows final : public TRowSource {
 public:
  TFileRows(const TBmpSource& source, const TSourceFormat& format)
      : TRowSource(format, source.facts_.width, source.facts_.height, source.facts_.stride),
        source_(source) {}

  bool ReadsIntoRoom() const override { return true; }
  TRows Rows(std::int32_t first, std::int32_t last, std::size_t begin, std::size_t span,
             std::uint8_t* room) const override {
    source_.ReadImageRows(first, last - first + 1, begin, span, room);
    return TRows{room, span};
  }

 private:
  const TBmpSource& source_;
};

TBmpSource::TBmpSource(std::unique_ptr<const TSourceBytes> bytes)
    : TSource(TSourceKind::kBmp), bytes_(std::move(bytes)) {
  // Only the headers and the colour table are read here; a file that
  // shrinks while it is read is parsed as far as it went.
  file_size_ = static_cast<std::size_t>(bytes_->Size());
  head_.resize(std::min(file_size_, kFirstRead));
  const std::size_t asked = head_.size();
  head_.resize(bytes_->ReadAt(0, head_.data(), asked));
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
    head_.resize(had + bytes_->ReadAt(had, head_.data() + had, head_bytes - had));
    if (head_.size() < head_bytes) file_size_ = head_.size();
    tail_at = head_.size();
  } else if (head_bytes > head_.size()) {
    tail_at = static_cast<std::size_t>(std::min<std::uint64_t>(header_end, file_size_));
    tail.resize(head_bytes - tail_at);
    tail.resize(bytes_->ReadAt(tail_at, tail.data(), tail.size()));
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
  pixels_cut_short_ = !layout_.header.IsRle() && pixel_bytes_ < BmpPixelBytesNeeded(facts_);
  FinishBmpImage(TBmpLayout(layout_), facts_);
}

TBmpSource::~TBmpSource() = default;

bool TBmpSource::FourthBytesArePadding() {
  if (fourth_bytes_padding_) return *fourth_bytes_padding_;
  const std::uint32_t used = facts_.masks[0].mask | facts_.masks[1].mask | facts_.masks[2].mask;
  bool padding = !empty_ && facts_.HasAlphaBytes() && (used & kFourthByte) == 0;
  // Pixels start at a multiple of 4 from data_offset, so the fourth byte of
  // each is at 3 mod 4 from there. The head already holds the first of them;
  // a picture with alpha nearly always ends the search there.
  std::size_t done = 0;
  if (padding && layout_.data_offset < head_.size()) {
    done = std::min(pixel_bytes_, (head_.size() - layout_.data_offset) / 4 * 4);
    padding = FourthBytesZero(head_.data() + layout_.data_offset, done);
  }
  std::vector<std::uint8_t> chunk;
  while (padding && done < pixel_bytes_) {
    const std::size_t want = std::min(kScanChunk, pixel_bytes_ - done);
    chunk.resize(want);
    const std::size_t got = bytes_->ReadAt(layout_.data_offset + done, chunk.data(), want);
    padding = FourthBytesZero(chunk.data(), got);
    if (got < want) break;
    done += got;
  }
  fourth_bytes_padding_ = padding;
  return padding;
}

void TBmpSource::ReadStoredRows(std::int32_t first, std::int32_t count, std::size_t begin,
                                std::size_t span, std::uint8_t* into) const {
  const std::size_t stride = facts_.stride;
  const std::int32_t height = facts_.height;
  std::array<iovec, kMaxRowsRead> iov;
  std::size_t n = 0;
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
      bytes_->ReadVectorAt(layout_.data_offset + start, std::span(&one, 1));
      continue;
    }
    if (n == 0) offset = layout_.data_offset + start;
    iov[n++] = {out, present};
  }
  if (n > 0) bytes_->ReadVectorAt(offset, std::span(iov.data(), n));
}

void TBmpSource::ReadImageRows(std::int32_t first, std::int32_t count, std::size_t begin,
                               std::size_t span, std::uint8_t* into) const {
  assert(fourth_bytes_padding_.has_value());
  ReadStoredRows(first, count, begin, span, into);
  if (!*fourth_bytes_padding_) return;
  // A copy's span starts on a pixel: its columns start on a whole byte of
  // eight pixels.
  for (std::int32_t k = 0; k < count; ++k) {
    MakeFourthBytesOpaque(into + static_cast<std::size_t>(k) * span, span);
  }
}

std::shared_ptr<TImageData> TBmpSource::DecodeRle() {
  TBmpLayout layout = layout_;
  auto image = CreateBmpImage(layout);
  // Decoded as it is read: the stream's size field may claim 4 GiB, and
  // decoding usually ends long before.
  std::size_t offset = layout.data_offset;
  std::size_t left = pixel_bytes_;
  const bool complete = DecodeBmpRle(
      layout,
      [this, &offset, &left](std::uint8_t* into, std::size_t size) {
        const std::size_t n = bytes_->ReadAt(offset, into, std::min(size, left));
        offset += n;
        left -= n;
        return n;
      },
      *image);
  FinishBmpImage(std::move(layout), *image);
  pixels_cut_short_ = !complete;
  return image;
}

std::shared_ptr<TImageData> TBmpSource::ReadImage() {
  if (empty_) return TImageData::CreateDevice(0, 0);
  if (IsRle()) return DecodeRle();
  TBmpLayout layout = layout_;
  auto image = CreateBmpImage(layout);
  FourthBytesArePadding();
  for (std::int32_t first = 0; first < image->height; first += kMaxRowsRead) {
    const std::int32_t count = std::min(kMaxRowsRead, image->height - first);
    ReadImageRows(first, count, 0, image->stride, image->Row(first));
  }
  FinishBmpImage(std::move(layout), *image);
  return image;
}

const TRowSource& TBmpSource::Prepare(const TCellCopy& cell) {
  if (empty_ || IsRle()) {
    decoded_ = ReadImage();
    if (!empty_ && decoded_->width > 0 && decoded_->height > 0 && cell.width > 0 &&
        cell.height > 0) {
      const TCellSamples samples(decoded_->width, decoded_->height, cell.width, cell.height);
      if (samples.Reduces()) decoded_ = samples.Keep(*decoded_, TSourceFormat::Of(*decoded_));
    }
    rows_ = std::make_unique<TImageRows>(*decoded_);
    return *rows_;
  }
  TSourceFormat format = TSourceFormat::Of(facts_);
  format.premultiply = cell.premultiply && facts_.HasAlphaBytes();
  FourthBytesArePadding();
  rows_ = std::make_unique<TFileRows>(*this, format);
  return *rows_;
}

}  // namespace glyphstrip
