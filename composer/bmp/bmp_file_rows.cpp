#include "composer/bmp/bmp_file_rows.h"

namespace glyphstrip {
namespace {

TSourceFormat FormatOf(const TBmpFile& file, bool premultiply) {
  const TImageData& facts = file.Facts();
  TSourceFormat format = TSourceFormat::Of(facts);
  format.premultiply = premultiply;
  // The reader makes an image opaque whose fourth bytes, free of every colour
  // mask, are all zero.
  const std::uint32_t used = facts.masks[0].mask | facts.masks[1].mask | facts.masks[2].mask;
  format.opaque_fourth_byte =
      facts.HasAlphaBytes() && (used & 0xFF000000u) == 0 && file.FourthBytesAllZero();
  return format;
}

}  // namespace

TBmpFileRows::TBmpFileRows(const TBmpFile& file, bool premultiply)
    : TRowSource(FormatOf(file, premultiply), file.Facts().width, file.Facts().height,
                 file.Facts().stride),
      file_(file) {}

TRows TBmpFileRows::Rows(std::int32_t first, std::int32_t last, std::size_t begin, std::size_t span,
                         std::uint8_t* room) const {
  file_.ReadImageRows(first, last - first + 1, begin, span, room);
  return TRows{room, span};
}

}  // namespace glyphstrip
