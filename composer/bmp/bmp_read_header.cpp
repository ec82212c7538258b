#include "composer/bmp/bmp_read_header.h"

#include <algorithm>
#include <string>

#include "composer/base/errors.h"
#include "composer/base/string_table.h"

namespace glyphstrip {
namespace {

[[noreturn]] void Invalid() {
  throw EInvalidGraphic(std::string(SInvalidBitmap));
}

// OS/2 core header: 16-bit unsigned sizes, so never top-down; no compression.
void ReadCoreHeader(TByteReader& body, TBmpHeader& h) {
  h.width = body.U16();
  h.height = body.U16();
  h.planes = body.U16();
  h.bits_per_pixel = body.U16();
}

// BITMAPINFOHEADER and everything larger: the first 40 bytes are the info
// header; V4/V5 fields past the masks are never consulted.
void ReadInfoHeader(TByteReader& body, TBmpHeader& h) {
  h.width = body.I32();
  h.height = body.I32();
  h.planes = body.U16();
  h.bits_per_pixel = body.U16();
  h.compression = body.U32();
  h.image_size = body.U32();
  h.x_pels_per_meter = body.I32();
  h.y_pels_per_meter = body.I32();
  h.colors_used = body.U32();
  h.colors_important = body.U32();
  if (h.header_size >= kMasksInHeaderSize) {
    h.masks_in_header = true;
    for (auto& mask : h.header_masks) mask = body.U32();
  }
}

bool ValidDepth(std::uint16_t bits) {
  switch (bits) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      return true;
    default:
      return false;
  }
}

bool ValidCompression(const TBmpHeader& h) {
  switch (h.compression) {
    case kBiRgb:
      return true;
    case kBiRle8:
      return h.bits_per_pixel == 8;
    case kBiRle4:
      return h.bits_per_pixel == 4;
    case kBiBitFields:
      // 41–51 bytes: too long for the mask block, too short to hold the masks.
      return (h.bits_per_pixel == 16 || h.bits_per_pixel == 32) &&
             (h.header_size == kInfoHeaderSize || h.masks_in_header);
    default:
      return false;
  }
}

}  // namespace

TBmpHeader ReadBmpHeader(TByteReader& in) {
  TByteReader file_header(in.Take(kFileHeaderSize));
  const auto type = file_header.Take(2);
  if (type[0] != 'B' || type[1] != 'M') Invalid();
  TBmpHeader h;
  // The file size and the reserved words are not used; the pixel offset only
  // when it is plausible.
  file_header.Skip(8);
  h.pixel_offset = file_header.U32();

  h.header_size = in.U32();
  if (h.header_size != kCoreHeaderSize && h.header_size < kInfoHeaderSize) Invalid();
  // The whole header is read before any field is looked at; past the fields
  // below it is only passed over, so a header that claims 4 GiB is never
  // held.
  const std::size_t consulted =
      std::min<std::size_t>(h.header_size - 4, h.IsCore() ? 8 : kMasksInHeaderSize - 4);
  TByteReader body(in.Take(consulted));
  in.Skip(h.header_size - 4 - consulted);
  h.end = in.Position();
  if (h.IsCore()) {
    ReadCoreHeader(body, h);
  } else {
    ReadInfoHeader(body, h);
  }
  return h;
}

void CheckBmpHeader(const TBmpHeader& h) {
  if (h.planes != 1) Invalid();
  if (!ValidDepth(h.bits_per_pixel)) Invalid();
  if (!ValidCompression(h)) Invalid();
  if (h.width <= 0) Invalid();
  if (h.height == 0) Invalid();
  if (h.IsRle() && h.height < 0) Invalid();
  if (h.colors_used > 256) Invalid();
}

}  // namespace glyphstrip
