#include "composer/compose.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "composer/base/errors.h"
#include "composer/base/out_of_memory.h"
#include "composer/base/string_table.h"
#include "composer/bmp/bmp_file.h"
#include "composer/image/bitmap_pixels.h"

namespace glyphstrip {
namespace {

// The strip is made without its white fill when every cell is going to be
// copied over; on the way out, normal or not, the cells no copy covered
// (an empty source's, or those after a failing source) are made white, so
// the strip ends as the plain fill-then-copy would leave it.
class TStripCells {
 public:
  TStripCells(TBitmap& strip, int count)
      : strip_(strip), covered_(static_cast<std::size_t>(count)) {}
  ~TStripCells() {
    if (!unfilled_) return;
    const std::size_t cell_bytes = static_cast<std::size_t>(cell_width_) * 4;
    for (std::size_t i = 0; i < covered_.size(); ++i) {
      if (covered_[i]) continue;
      for (int y = 0; y < strip_.Height(); ++y) {
        std::memset(row0_ + static_cast<std::size_t>(y) * stride_ + i * cell_bytes, 0xFF,
                    cell_bytes);
      }
    }
  }
  TStripCells(const TStripCells&) = delete;
  TStripCells& operator=(const TStripCells&) = delete;

  void SetSize(int width, int height, int cell_width) {
    cell_width_ = cell_width;
    unfilled_ = strip_.SetSizeUnfilled(width, height) && width > 0 && height > 0;
    if (!unfilled_) return;
    row0_ = strip_.ScanLine(0);
    stride_ = strip_.Image().stride;
  }
  TCopyTarget Target() const {
    std::uint8_t* base = strip_.ScanLine(0);
    return TCopyTarget{base, strip_.Image().stride, strip_.Width(), strip_.Height()};
  }
  void Covered(int i) { covered_[static_cast<std::size_t>(i)] = true; }

 private:
  TBitmap& strip_;
  std::vector<bool> covered_;
  bool unfilled_ = false;
  int cell_width_ = 0;
  std::uint8_t* row0_ = nullptr;
  std::size_t stride_ = 0;
};

// One cell from an uncompressed file, its rows read straight into small
// blocks and converted as they are copied: no image of the source is held.
// A block of file rows for each of the copy's threads, kept from cell to
// cell so their pages are touched once, and left unfilled: every byte is
// read into before it is used.
class TRowBlock {
 public:
  std::uint8_t* Reserve(std::size_t bytes) {
    if (bytes > size_) {
      bytes_ = std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
      size_ = bytes;
    }
    return bytes_.get();
  }

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_ = 0;
};

class TRowBlocks {
 public:
  TRowBlock& Take() { return blocks_[next_++ % blocks_.size()]; }
  void StartCell() { next_ = 0; }

 private:
  std::array<TRowBlock, 2> blocks_;
  std::size_t next_ = 0;
};

void CopyFromFile(const TBmpFile& file, bool premultiply, const TCopyTarget& target,
                  const TRect& cell, TRowBlocks& blocks) {
  blocks.StartCell();
  const TImageData& facts = file.Facts();
  TCopySource source;
  source.format = TSourceFormat::Of(facts);
  source.format.premultiply = premultiply;
  const std::uint32_t used = facts.masks[0].mask | facts.masks[1].mask | facts.masks[2].mask;
  source.format.opaque_fourth_byte =
      facts.HasAlphaBytes() && (used & 0xFF000000u) == 0 && file.FourthBytesAllZero();
  source.width = facts.width;
  source.height = facts.height;
  source.stride = facts.stride;
  // Each reader's block is made ready here, on the thread that starts the
  // copy: growing it inside one half mapped memory while the other half's
  // page faults waited for the process's memory map.
  source.make_reader = [&file, &facts, &blocks](std::int32_t block_rows) -> TRowBlockReader {
    TRowBlock& block = blocks.Take();
    block.Reserve(static_cast<std::size_t>(block_rows) * facts.stride);
    return [&file, &facts, &block](std::int32_t first, std::int32_t last) {
      const std::int32_t rows = last - first + 1;
      std::uint8_t* into = block.Reserve(static_cast<std::size_t>(rows) * facts.stride);
      file.ReadImageRows(first, rows, into);
      return static_cast<const std::uint8_t*>(into);
    };
  };
  StretchCopyRows(target, cell, source, Rect(0, 0, facts.width, facts.height));
}

[[noreturn]] void StripTooWide() {
  throw EOSError(OSErrorMessage(ENOMEM), ENOMEM);
}

}  // namespace

// The same steps as the composition through a work bitmap below, with each
// source's pixels taken from its file as its cell is copied; the alpha mode
// the work bitmap would carry from source to source is carried here.
void ComposeGlyphStrip(const TStringList& sources, TBitmap& strip) try {
  const int count = sources.Count();
  TStripCells cells(strip, count);
  TRowBlocks blocks;
  TAlphaFormat work_alpha = afIgnored;
  int w = 0;
  int h = 0;
  for (int i = 0; i < count; ++i) {
    const TBmpFile file(sources[i]);
    const TImageData& facts = file.Facts();
    if (facts.pixel_format == pf32bit) work_alpha = afDefined;
    if (i == 0) {
      w = facts.width;
      h = facts.height;
      strip.SetAlphaFormat(work_alpha);
      const std::int64_t strip_width = std::int64_t{count} * w;
      if (strip_width > std::numeric_limits<std::int32_t>::max()) StripTooWide();
      cells.SetSize(static_cast<int>(strip_width), h, w);
    }
    // An empty source copies nothing; its cell stays white.
    if (facts.Empty() || w == 0 || h == 0) continue;
    const TRect cell = Rect(i * w, 0, (i + 1) * w, h);
    if (file.IsRle()) {
      // RLE runs only decode from the start; the image is small beside the
      // strip, and never premultiplied.
      const auto image = file.ReadImage();
      StretchCopyRows(cells.Target(), cell, ImageCopySource(*image),
                      Rect(0, 0, image->width, image->height));
    } else {
      CopyFromFile(file, work_alpha == afDefined && facts.HasAlphaBytes(), cells.Target(), cell,
                   blocks);
    }
    cells.Covered(i);
  }
} catch (const std::bad_alloc&) {
  RaiseOutOfMemory();
}

void ComposeGlyphStrip(int count, const TSourceLoader& load, TBitmap& strip) try {
  // One work bitmap for every source: the alpha mode set after one load is
  // in force for the next, which decides when a source is premultiplied.
  TBitmap work;
  int w = 0;
  int h = 0;
  for (int i = 0; i < count; ++i) {
    load(i, work);
    if (work.PixelFormat() == pf32bit) work.SetAlphaFormat(afDefined);
    if (i == 0) {
      w = work.Width();
      h = work.Height();
      strip.SetAlphaFormat(work.AlphaFormat());
      // A strip wider than an image can be is refused as image creation is.
      const std::int64_t strip_width = std::int64_t{count} * w;
      if (strip_width > std::numeric_limits<std::int32_t>::max()) StripTooWide();
      strip.SetSize(static_cast<int>(strip_width), h);
    }
    strip.Canvas().CopyRect(Rect(i * w, 0, (i + 1) * w, h), work.Canvas(),
                            Rect(0, 0, work.Width(), work.Height()));
  }
} catch (const std::bad_alloc&) {
  RaiseOutOfMemory();
}

}  // namespace glyphstrip
