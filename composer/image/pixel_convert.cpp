/*
 * Turns stored pixels of 1, 2, 4, 8, 16, 24 or 32 bits into BGRA words. TSourceFormat::Of reads an
 * image's depth, masks and palette once; ConvertRow then picks one loop per row from the kind and
 * takes its source columns from a list. Of leaves premultiply false, so a caller that wants it
 * sets the flag between the two calls. PixelBgra runs the same pair for one pixel, without
 * premultiplying.
 */
#include "composer/image/pixel_convert.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "composer/base/errors.h"
#include "composer/base/string_table.h"
#include "composer/image/pixel_ops.h"
#include "composer/image/premultiply_run.h"

namespace glyphstrip {
namespace {

// Display pixels are handled as words whose memory bytes are B, G, R, A.
static_assert(std::endian::native == std::endian::little);

constexpr std::uint32_t kOpaque = 0xFF000000u;
constexpr std::uint32_t kFourthByteMask = 0xFF000000u;

// Each argument must fit in 8 bits, or it would spill into the next channel.
constexpr std::uint32_t Bgra(std::uint32_t b, std::uint32_t g, std::uint32_t r, std::uint32_t a) {
  return b | g << 8 | r << 16 | a << 24;
}

// A stored 32-bit pixel as the loaded, premultiplied image would hold it.
std::uint32_t Read32(const TSourceFormat& f, const std::uint8_t* p) {
  const std::uint32_t v = Load32(p);
  return f.premultiply ? PremultiplyBgra(v) : v;
}

bool IsPlain888(const std::array<TChannelMask, 3>& masks) {
  return masks[0].mask == 0x00FF0000u && masks[1].mask == 0x0000FF00u &&
         masks[2].mask == 0x000000FFu;
}

// Masks are kept in the order red, green, blue, so index 2 supplies the low byte.
std::uint32_t FromMasks(const std::array<TChannelMask, 3>& m, std::uint32_t v, std::uint32_t a) {
  return Bgra(m[2].Extract(v), m[1].Extract(v), m[0].Extract(v), a);
}

}  // namespace

TSourceFormat TSourceFormat::Of(const TImageData& image) {
  TSourceFormat f;
  f.bits_per_pixel = image.bits_per_pixel;
  f.masks = image.masks;
  switch (image.bits_per_pixel) {
    case 32: {
      f.kind = IsPlain888(image.masks) ? kPlain32 : kMasked32;
      const std::uint32_t used = image.masks[0].mask | image.masks[1].mask | image.masks[2].mask;
      // With a red mask of 0xFF000000 the AND is nonzero, so the fourth byte counts as colour and
      // the pixel is read as opaque.
      f.carries_alpha = image.HasAlphaBytes() && (used & kFourthByteMask) == 0;
      break;
    }
    case 24:
      f.kind = k24;
      break;
    case 16:
      f.kind = k16;
      break;
    case 1:
    case 2:
    case 4:
    case 8: {
      f.kind = kIndexed;
      // Filling all 256 entries first lets an index of up to 8 bits be looked up without a bounds
      // check, even when the image's table is short.
      f.palette.fill(kOpaque);
      const std::size_t n = std::min<std::size_t>(image.palette.size(), f.palette.size());
      // The reserved byte is replaced, so an entry 0x00112233 becomes 0xFF112233.
      for (std::size_t i = 0; i < n; ++i) f.palette[i] = (image.palette[i] & 0x00FFFFFFu) | kOpaque;
      break;
    }
    default:
      throw EInvalidGraphic(std::string(SInvalidBitmap));
  }
  return f;
}

void ConvertRow(const TSourceFormat& f, const std::uint8_t* row, const std::int32_t* xs, int count,
                std::uint32_t* out) {
  switch (f.kind) {
    case TSourceFormat::kPlain32: {
      const std::uint32_t forced = f.carries_alpha ? 0 : kOpaque;
      for (int i = 0; i < count; ++i) {
        // The OR binds tighter than the conditional, so a column of −1 stays 0 even when forced is
        // kOpaque.
        out[i] = xs[i] < 0 ? 0 : Load32(row + static_cast<std::size_t>(xs[i]) * 4) | forced;
      }
      // Gathered first, then premultiplied in place while the row is in the
      // cache, where the vector run applies; columns outside stay 0.
      if (f.premultiply && f.carries_alpha) {
        PremultiplyRun(reinterpret_cast<const std::uint8_t*>(out), out, count);
      }
      break;
    }
    case TSourceFormat::kMasked32:
      for (int i = 0; i < count; ++i) {
        if (xs[i] < 0) {
          out[i] = 0;
          continue;
        }
        // Premultiplying works on whole bytes before the masks split them, so swapping the two
        // steps would change the result for channels that straddle bytes.
        const std::uint32_t v = Read32(f, row + static_cast<std::size_t>(xs[i]) * 4);
        out[i] = FromMasks(f.masks, v, f.carries_alpha ? v >> 24 : 0xFF);
      }
      break;
    case TSourceFormat::k24:
      for (int i = 0; i < count; ++i) {
        if (xs[i] < 0) {
          out[i] = 0;
          continue;
        }
        const std::uint8_t* p = row + static_cast<std::size_t>(xs[i]) * 3;
        out[i] = Bgra(p[0], p[1], p[2], 0xFF);
      }
      break;
    case TSourceFormat::k16:
      for (int i = 0; i < count; ++i) {
        if (xs[i] < 0) {
          out[i] = 0;
          continue;
        }
        const std::uint8_t* p = row + static_cast<std::size_t>(xs[i]) * 2;
        // The low byte comes first: bytes 1F 7C make 0x7C1F, which 5-5-5 masks widen to
        // 0xFFFF00FF.
        out[i] = FromMasks(f.masks, static_cast<std::uint32_t>(p[0] | p[1] << 8), 0xFF);
      }
      break;
    case TSourceFormat::kIndexed: {
      const unsigned bpp = f.bits_per_pixel;
      const unsigned mask = (1u << bpp) - 1;
      for (int i = 0; i < count; ++i) {
        if (xs[i] < 0) {
          out[i] = 0;
          continue;
        }
        // Sub-byte pixels are packed from the most significant bit down.
        const std::size_t bit = static_cast<std::size_t>(xs[i]) * bpp;
        // At 4 bits, column 3 starts at bit 12, which is byte 1 with 12 % 8 = 4, so the shift is 8
        // − 4 − 4 = 0 and the low nibble is taken.
        const unsigned shift = 8 - bpp - static_cast<unsigned>(bit % 8);
        out[i] = f.palette[(row[bit / 8] >> shift) & mask];
      }
      break;
    }
  }
}

std::uint32_t PixelBgra(const TImageData& image, int x, int y) {
  // Taking the format first means an unsupported depth throws even for a point outside the image.
  const TSourceFormat f = TSourceFormat::Of(image);
  const std::int32_t xs = (x >= 0 && x < image.width) ? x : -1;
  // A column outside is left to ConvertRow as −1, but a row outside must return before Row(y)
  // forms a pointer beyond the pixels.
  if (y < 0 || y >= image.height) return 0;
  std::uint32_t out = 0;
  ConvertRow(f, image.Row(y), &xs, 1, &out);
  return out;
}

}  // namespace glyphstrip
