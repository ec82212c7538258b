#include "composer/png/png_source.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "composer/base/errors.h"
#include "composer/base/out_of_memory.h"
#include "composer/base/string_table.h"
#include "composer/image/cell_samples.h"
#include "composer/png/libpng_decoder.h"
#include "composer/png/png_chunk_gate.h"

namespace glyphstrip {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
static_assert(TSourceBytes::kHeadBytes >= kSignature.size());

// Rows decoded at once when only some of them are kept.
constexpr std::size_t kRowBatchBytes = std::size_t{256} << 10;

// libpng holds two of the file's rows beside the image while it decodes,
// each up to 8 bytes a pixel (16-bit RGBA), however few rows the image has:
// wider rows than this would take those two past 32 MiB, and a short image
// past the memory a source may cost (its decoded bytes and 64 MiB).
constexpr std::uint32_t kWidestRow = std::uint32_t{1} << 21;

[[noreturn]] void InvalidPng() {
  throw EInvalidGraphic(std::string(SInvalidBitmap));
}

bool ReadThroughGate(void* gate, std::uint8_t* into, std::size_t size) noexcept {
  return static_cast<TPngChunkGate*>(gate)->Read(into, size);
}

// The 1 GiB rule at the image's 32-bit size, whatever it is composed as,
// and the decoder's rows within bounds.
bool FitsImageRule(void*, std::uint32_t width, std::uint32_t height) noexcept {
  if (width > kWidestRow) return false;
  try {
    (void)TImageData::Describe(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height),
                               32);
    return true;
  } catch (...) {
    return false;
  }
}

// The decoder's outcome as the system's exception; what the gate saw first
// decides, since the decoder only learns that reading stopped.
void RaiseFor(TLibpngDecoder::TOutcome outcome, const TPngChunkGate& gate) {
  using TOutcome = TLibpngDecoder::TOutcome;
  if (outcome == TOutcome::kDone) return;
  switch (gate.Fault()) {
    case TPngChunkGate::TFault::kEnded:
    case TPngChunkGate::TFault::kReadFailed:
      throw EReadError(std::string(SReadError));
    case TPngChunkGate::TFault::kBadChunk:
    case TPngChunkGate::TFault::kBadCrc:
      InvalidPng();
    case TPngChunkGate::TFault::kNone:
      break;
  }
  switch (outcome) {
    case TOutcome::kReadStopped:
      throw EReadError(std::string(SReadError));
    case TOutcome::kSizeRefused:
    case TOutcome::kNoMemory:
      RaiseOutOfMemory();
    case TOutcome::kDone:
    case TOutcome::kInvalid:
      break;
  }
  InvalidPng();
}

}  // namespace

bool IsPngSignature(std::span<const std::uint8_t> head) {
  return head.size() >= kSignature.size() &&
         std::equal(kSignature.begin(), kSignature.end(), head.begin());
}

// The decoder over the source's bytes, read in order through the chunk gate.
class TPngSource::TDecoding {
 public:
  explicit TDecoding(std::unique_ptr<const TSourceBytes> bytes)
      : bytes_(std::move(bytes)),
        gate_([this](std::uint8_t* into, std::size_t size) -> std::ptrdiff_t {
          // By offset, not a file position; a failing read is the gate's to
          // report, from inside the decoder.
          try {
            const std::size_t n = bytes_->ReadAt(offset_, into, size);
            offset_ += n;
            return static_cast<std::ptrdiff_t>(n);
          } catch (...) {
            return -1;
          }
        }),
        decoder_(ReadThroughGate, FitsImageRule, &gate_) {}

  void ReadHeader() { RaiseFor(decoder_.ReadHeader(header), gate_); }
  int StartRows(std::size_t row_bytes) {
    int passes = 1;
    RaiseFor(decoder_.StartRows(row_bytes, passes), gate_);
    return passes;
  }
  void ReadRows(std::uint8_t* rows, std::size_t stride, std::uint32_t count) {
    RaiseFor(decoder_.ReadRows(rows, stride, count), gate_);
  }
  // The rest of the file up to IEND, read past the decoder: a file cut short
  // after its pixels is still cut short, and what follows the image is
  // checked but never inflated, so that no file costs more than its rows
  // and one pass over its bytes.
  void Finish() {
    if (!gate_.Finish()) RaiseFor(TLibpngDecoder::TOutcome::kReadStopped, gate_);
  }
  std::uint64_t DecoderBytes() const { return gate_.DecoderBytes(); }

  TPngHeader header;

 private:
  std::unique_ptr<const TSourceBytes> bytes_;
  std::uint64_t offset_ = 0;
  TPngChunkGate gate_;
  TLibpngDecoder decoder_;
};

TPngSource::TPngSource(std::unique_ptr<const TSourceBytes> bytes) try : TSource(TSourceKind::kPng) {
  // No signature, no PNG, however short the file.
  if (!IsPngSignature(bytes->Head())) InvalidPng();
  decoding_ = std::make_unique<TDecoding>(std::move(bytes));
  // Reads every chunk up to the first IDAT; the size check has passed.
  decoding_->ReadHeader();
  const TPngHeader& header = decoding_->header;
  const bool alpha = header.HasAlpha();
  facts_ = TImageData::Describe(static_cast<std::int32_t>(header.width),
                                static_cast<std::int32_t>(header.height), alpha ? 32 : 24);
  facts_.pixel_format = alpha ? pf32bit : pf24bit;
  facts_.masks = {TChannelMask::FromMask(0x00FF0000), TChannelMask::FromMask(0x0000FF00),
                  TChannelMask::FromMask(0x000000FF)};
} catch (const std::bad_alloc&) {
  RaiseOutOfMemory();
}

TPngSource::~TPngSource() = default;

const TPngHeader& TPngSource::Header() const {
  return decoding_->header;
}

std::uint64_t TPngSource::DecoderBytes() const {
  return decoding_->DecoderBytes();
}

std::shared_ptr<TImageData> TPngSource::ReadImage() try {
  auto image = TImageData::Create(facts_.width, facts_.height, facts_.bits_per_pixel);
  image->pixel_format = facts_.pixel_format;
  image->masks = facts_.masks;
  const std::size_t row_bytes =
      static_cast<std::size_t>(facts_.width) * (facts_.bits_per_pixel / 8);
  // An interlaced image's passes land in place in the whole image.
  const int passes = decoding_->StartRows(row_bytes);
  for (int pass = 0; pass < passes; ++pass) {
    decoding_->ReadRows(image->pixels.data(), image->stride,
                        static_cast<std::uint32_t>(image->height));
  }
  decoding_->Finish();
  return image;
} catch (const std::bad_alloc&) {
  RaiseOutOfMemory();
}

void TPngSource::DecodeRows(const std::function<void(std::int32_t, const std::uint8_t*)>& take) {
  if (decoding_->header.interlaced) {
    // Only the whole image holds an interlaced image's rows.
    const auto image = ReadImage();
    for (std::int32_t y = 0; y < image->height; ++y) take(y, image->Row(y));
    return;
  }
  const std::size_t row_bytes =
      static_cast<std::size_t>(facts_.width) * (facts_.bits_per_pixel / 8);
  (void)decoding_->StartRows(row_bytes);
  const auto batch = static_cast<std::int32_t>(std::clamp<std::size_t>(
      kRowBatchBytes / row_bytes, 1, static_cast<std::size_t>(facts_.height)));
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(batch) * row_bytes);
  for (std::int32_t y = 0; y < facts_.height; y += batch) {
    const std::int32_t count = std::min(batch, facts_.height - y);
    decoding_->ReadRows(rows.data(), row_bytes, static_cast<std::uint32_t>(count));
    for (std::int32_t k = 0; k < count; ++k) {
      take(y + k, rows.data() + static_cast<std::size_t>(k) * row_bytes);
    }
  }
  decoding_->Finish();
}

void TPngSource::DecodeAll() try {
  DecodeRows([](std::int32_t, const std::uint8_t*) {});
} catch (const std::bad_alloc&) {
  RaiseOutOfMemory();
}

const TRowSource& TPngSource::Prepare(const TCellCopy& cell) try {
  TSourceFormat format = TSourceFormat::Of(facts_);
  format.premultiply = cell.premultiply && facts_.HasAlphaBytes();
  const bool sampled = cell.width > 0 && cell.height > 0;
  const TCellSamples samples(facts_.width, facts_.height, sampled ? cell.width : facts_.width,
                             sampled ? cell.height : facts_.height);
  if (!samples.Reduces()) {
    decoded_ = ReadImage();
    rows_ = std::make_unique<TImageRows>(*decoded_, cell.premultiply);
    return *rows_;
  }
  decoded_ = samples.CreateImage();
  std::int32_t kept = 0;
  DecodeRows([&](std::int32_t y, const std::uint8_t* row) {
    for (; kept < samples.Height() && samples.SourceRow(kept) == y; ++kept) {
      samples.KeepRow(kept, format, row, *decoded_);
    }
  });
  rows_ = std::make_unique<TImageRows>(*decoded_);
  return *rows_;
} catch (const std::bad_alloc&) {
  RaiseOutOfMemory();
}

}  // namespace glyphstrip
