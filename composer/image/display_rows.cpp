/*
 * Serves windows of an in-memory image as 32-bit display pixels, by a plain byte copy or through
 * ConvertRow, as one layout test at construction decides. A caller first takes a room from
 * MakeRoom and then passes it to its reads, which only look up column numbers in it.
 */
#include "composer/image/display_rows.h"

#include <cstring>
#include <numeric>
#include <vector>

namespace glyphstrip {
namespace {

bool IsDisplayLayout(const TImageData& image) {
  return image.bits_per_pixel == 32 && image.HasAlphaBytes() &&
         image.masks[0].mask == 0x00FF0000u && image.masks[1].mask == 0x0000FF00u &&
         image.masks[2].mask == 0x000000FFu;
}

// The columns of a whole row, for the conversion of an image in another
// layout.
class TColumnsRoom final : public TDisplayRows::TRoom {
 public:
  explicit TColumnsRoom(std::int32_t width) : columns(static_cast<std::size_t>(width)) {
    std::iota(columns.begin(), columns.end(), 0);
  }
  std::vector<std::int32_t> columns;
};

}  // namespace

// An empty image takes a default format, so Of, which throws on a depth it does not list, is not
// called for it.
TImageDisplayRows::TImageDisplayRows(const TImageData& image)
    : TDisplayRows(image.width, image.height),
      image_(image),
      display_layout_(IsDisplayLayout(image)),
      format_(image.Empty() ? TSourceFormat{} : TSourceFormat::Of(image)) {}

std::unique_ptr<TDisplayRows::TRoom> TImageDisplayRows::MakeRoom() const {
  // The plain copy needs no column list, so its room stays empty.
  return std::make_unique<TColumnsRoom>(display_layout_ ? 0 : Width());
}

void TImageDisplayRows::ReadPixels(const TWindow& window, std::uint8_t* out, std::size_t stride,
                                   bool bottom_up, TRoom& room) const {
  // The cast is unchecked: a room from another kind of rows, or from a narrower image, would break
  // the reads below.
  const auto& columns = static_cast<TColumnsRoom&>(room).columns;
  for (std::int32_t k = 0; k < window.rows; ++k) {
    const std::int32_t y = window.first_row + k;
    // With 3 rows and bottom_up, k = 0 goes to slot 2 and k = 2 to slot 0.
    std::uint8_t* row =
        out + static_cast<std::size_t>(bottom_up ? window.rows - 1 - k : k) * stride;
    if (display_layout_) {
      std::memcpy(row, image_.Row(y) + static_cast<std::size_t>(window.first_column) * 4,
                  static_cast<std::size_t>(window.columns) * 4);
    } else {
      // The list holds 0, 1, 2 and so on, so starting at first_column = 5 yields columns 5, 6, 7.
      ConvertRow(format_, image_.Row(y), columns.data() + window.first_column, window.columns,
                 reinterpret_cast<std::uint32_t*>(row));
    }
  }
}

const std::uint8_t* TImageDisplayRows::RowInMemory(std::int32_t y) const {
  return display_layout_ ? image_.Row(y) : nullptr;
}

}  // namespace glyphstrip
