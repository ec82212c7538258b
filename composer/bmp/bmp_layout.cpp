#include "composer/bmp/bmp_layout.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "composer/base/byte_reader.h"
#include "composer/base/out_of_memory.h"
#include "composer/bmp/bmp_read_header.h"
#include "composer/bmp/bmp_read_rle.h"

namespace glyphstrip {
namespace {

constexpr std::uint32_t kPf16BitGreenMask = 0x07E0;

using TMaskValues = std::array<std::uint32_t, 3>;  // red, green, blue

// The mask block sits between the header and the colour table, so it is read
// (or found cut short) before the table.
TMaskValues ReadMasks(TByteReader& in, const TBmpHeader& h) {
  if (h.HasMaskBlock()) {
    TMaskValues m;
    for (auto& v : m) v = in.U32();
    return m;
  }
  if (h.IsBitFields()) return h.header_masks;
  if (h.bits_per_pixel == 16) return {0x7C00, 0x03E0, 0x001F};
  if (h.bits_per_pixel == 32) return {0x00FF0000, 0x0000FF00, 0x000000FF};
  return {0, 0, 0};
}

std::size_t DefaultPaletteEntries(std::uint16_t bits_per_pixel) {
  switch (bits_per_pixel) {
    case 1:
      return 2;
    case 2:
      return 4;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;
  }
}

// A table that would run past a plausible pixel offset keeps the whole
// entries that fit before it.
std::vector<std::uint32_t> ReadPalette(TByteReader& in, const TBmpHeader& h,
                                       bool offset_plausible) {
  const std::size_t entry_bytes = h.IsCore() ? 3 : 4;
  // Colours used is at most 256 here (CheckBmpHeader).
  std::size_t entries =
      h.colors_used != 0 ? h.colors_used : DefaultPaletteEntries(h.bits_per_pixel);
  if (offset_plausible) {
    entries = std::min(entries, (h.pixel_offset - in.Position()) / entry_bytes);
  }
  const auto table = in.Take(entries * entry_bytes);
  std::vector<std::uint32_t> palette(entries);
  for (std::size_t i = 0; i < entries; ++i) {
    const std::uint8_t* e = table.data() + i * entry_bytes;
    const std::uint32_t reserved = entry_bytes == 4 ? e[3] : 0;
    palette[i] = e[0] | static_cast<std::uint32_t>(e[1]) << 8 |
                 static_cast<std::uint32_t>(e[2]) << 16 | reserved << 24;
  }
  return palette;
}

// The pixel bytes a file is taken to hold, before the end of the file caps it.
std::size_t PixelByteCount(const TBmpHeader& h, std::size_t height) {
  std::size_t stride = 0;
  // The image already created at this width and at least this depth bounds
  // the product by kMaxImageBytes.
  if (!RowStride(h.width, h.bits_per_pixel, stride)) RaiseOutOfMemory();
  const std::size_t computed = stride * height;
  if (h.compression == kBiRgb) return computed;
  if (h.image_size == 0) return computed;
  if (h.IsBitFields()) return std::min<std::size_t>(h.image_size, computed);
  return h.image_size;
}

TPixelFormat Classify(const TBmpHeader& h, const TMaskValues& masks) {
  if (h.compression != kBiRgb && !h.IsBitFields()) return pfDevice;
  switch (h.bits_per_pixel) {
    case 1:
      return pf1bit;
    case 4:
      return pf4bit;
    case 8:
      return pf8bit;
    case 16:
      if (!h.IsBitFields()) return pf15bit;
      return masks[1] == kPf16BitGreenMask ? pf16bit : pfCustom;
    case 24:
      return pf24bit;
    case 32:
      return h.IsBitFields() ? pfCustom : pf32bit;
    default:
      return pfCustom;
  }
}

}  // namespace

std::uint64_t BmpHeaderEnd(std::span<const std::uint8_t> first) {
  if (first.size() < kFileHeaderSize + 4) return first.size();
  const std::uint64_t header_size = static_cast<std::uint64_t>(first[14]) | first[15] << 8 |
                                    first[16] << 16 | static_cast<std::uint64_t>(first[17]) << 24;
  return kFileHeaderSize + header_size;
}

std::size_t BmpHeadBytes(std::span<const std::uint8_t> first) {
  if (first.size() < kFileHeaderSize + 4) return first.size();
  // The mask block and a full 256-entry table of 4-byte entries at most.
  const std::uint64_t head = BmpHeaderEnd(first) + 12 + 256 * 4;
  if (head > std::numeric_limits<std::size_t>::max())
    return std::numeric_limits<std::size_t>::max();
  return std::max(first.size(), static_cast<std::size_t>(head));
}

TBmpLayout ReadBmpLayout(TByteReader in) {
  const std::size_t file_size = in.Size();
  TBmpLayout layout;
  TBmpHeader& h = layout.header;
  h = ReadBmpHeader(in);
  CheckBmpHeader(h);
  layout.masks = ReadMasks(in, h);
  // Most decoders read pixels at the offset field; this one does so only when
  // the offset lies past the headers and inside the file, else the pixels
  // follow the colour table.
  const bool offset_plausible = h.pixel_offset >= in.Position() && h.pixel_offset < file_size;
  layout.palette = ReadPalette(in, h, offset_plausible);
  layout.data_offset = offset_plausible ? h.pixel_offset : in.Position();
  return layout;
}

// RLE data is decoded into the 32-bit display format; everything else keeps
// the file's depth.
namespace {

std::int32_t ImageHeight(const TBmpHeader& h) {
  const std::int64_t height = h.height < 0 ? -std::int64_t{h.height} : h.height;
  if (height > std::numeric_limits<std::int32_t>::max()) RaiseOutOfMemory();
  return static_cast<std::int32_t>(height);
}

}  // namespace

std::shared_ptr<TImageData> CreateBmpImage(const TBmpLayout& layout) {
  const TBmpHeader& h = layout.header;
  return TImageData::Create(h.width, ImageHeight(h), h.IsRle() ? 32 : h.bits_per_pixel);
}

TImageData DescribeBmpImage(const TBmpLayout& layout) {
  const TBmpHeader& h = layout.header;
  return TImageData::Describe(h.width, ImageHeight(h), h.IsRle() ? 32 : h.bits_per_pixel);
}

std::size_t BmpPixelBytes(const TBmpLayout& layout, const TImageData& image,
                          std::size_t file_size) {
  const std::size_t wanted = PixelByteCount(layout.header, static_cast<std::size_t>(image.height));
  const std::size_t left = file_size > layout.data_offset ? file_size - layout.data_offset : 0;
  return std::min(wanted, left);
}

std::size_t BmpPixelBytesNeeded(const TImageData& image) {
  if (image.Empty()) return 0;
  const std::size_t last_row =
      (static_cast<std::size_t>(image.width) * image.bits_per_pixel + 7) / 8;
  return image.stride * static_cast<std::size_t>(image.height - 1) + last_row;
}

bool DecodeBmpRle(const TBmpLayout& layout, const TRleRead& read, TImageData& image) {
  return DecodeRle(read, layout.header.compression == kBiRle4, layout.palette, image);
}

void FinishBmpImage(TBmpLayout&& layout, TImageData& image) {
  const TBmpHeader& h = layout.header;
  if (h.IsRle()) {
    image.decoded_from_rle = true;
    image.masks = {TChannelMask::FromMask(0x00FF0000), TChannelMask::FromMask(0x0000FF00),
                   TChannelMask::FromMask(0x000000FF)};
  } else {
    image.masks = {TChannelMask::FromMask(layout.masks[0]), TChannelMask::FromMask(layout.masks[1]),
                   TChannelMask::FromMask(layout.masks[2])};
  }
  image.pixel_format = Classify(h, layout.masks);
  image.palette = std::move(layout.palette);
  image.header_size = h.header_size;
  image.compression = h.compression;
  image.file_bits_per_pixel = h.bits_per_pixel;
  image.top_down = h.height < 0;
  image.x_pels_per_meter = h.x_pels_per_meter;
  image.y_pels_per_meter = h.y_pels_per_meter;
  image.colors_used = h.colors_used;
  image.colors_important = h.colors_important;
}

}  // namespace glyphstrip
