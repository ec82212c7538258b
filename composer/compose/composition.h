// The composition of a glyph strip: the sources side by side in equal cells,
// the one path every caller takes, whatever the sources' formats and wherever
// the strip goes. The sources are opened and readied in cell order when it is
// made; the strip's pixels are made only as they are read (Strip()), any rows
// at a time, so that a file writer takes them band by band and the strip is
// never held whole unless a bitmap is to hold it (ComposeInto).
//
// The rules, each here alone:
// - the cell size is the first source's size; a source of another size is
//   scaled into its cell as a whole (nearest neighbour, pixel centres);
// - the alpha rule of one work bitmap carried from source to source: a
//   32-bit uncompressed source (pf32bit) makes the alpha mode afDefined, and
//   from then on every source whose pixels carry alpha bytes is
//   premultiplied by them, that one included; the strip takes the alpha mode
//   the first source left;
// - a source without pixels copies nothing: its cell keeps the white fill of
//   a new strip.
// It must make, pixel for pixel, the strip that the steps with one work
// bitmap make (LoadFromFile, the alpha rule, SetSize, Canvas.CopyRect), and
// raise the same failure at the same source: testing/reference_compose.h
// holds those steps, and the tests and the fuzzer compare the two.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "composer/base/graphics_types.h"
#include "composer/base/tstringlist.h"
#include "composer/bitmap/tbitmap.h"
#include "composer/image/display_rows.h"
#include "composer/image/source.h"

namespace glyphstrip {

// What a composition found, for whoever explains its outcome.
struct TSourceReport {
  std::string name;  // as given
  TSourceKind kind = TSourceKind::kBmp;
  // Its size as a load reports it.
  std::int32_t width = 0;
  std::int32_t height = 0;
  // It holds fewer pixels than its image takes; the rest are black.
  bool pixels_cut_short = false;
};

struct TCompositionReport {
  // Every source opened, in cell order.
  std::vector<TSourceReport> sources;
  // The source whose failure ended the composition (the first that failed
  // to open, to decode or to be read); −1 when none did, or the failure was
  // not a source's (a strip too large to be made).
  int failed_source = -1;
  std::int32_t cell_width = 0;
  std::int32_t cell_height = 0;
};

// One cell's source as the composition opens it: the file `name` (relative
// to the current directory) through OpenSource, unless `open` makes it
// otherwise (a cell made from another file, a file opened already). `open`
// takes the set's density; what it raises is that source's failure.
struct TCellSource {
  std::string name;  // as the report gives it
  std::function<std::unique_ptr<TSource>(int density)> open;
};

class TComposition {
 public:
  // Opens and readies `sources` (file names, relative to the current
  // directory), in list order, one cell each, at the set's `density`
  // (OpenSource). Raises the first failure, as LoadFromFile of that source
  // would, or EOSError (ENOMEM) for a strip beyond the image rule; `report`
  // says how far it got and which source failed.
  TComposition(const TStringList& sources, TCompositionReport& report, int density = 1);
  // The same for cells whose sources are not all plain files.
  TComposition(const std::vector<TCellSource>& sources, TCompositionReport& report,
               int density = 1);
  ~TComposition();
  TComposition(const TComposition&) = delete;
  TComposition& operator=(const TComposition&) = delete;

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  TAlphaFormat AlphaFormat() const { return alpha_format_; }
  // Whether a file of the strip un-premultiplies its pixels: the save of an
  // afDefined strip does.
  bool Unpremultiplies() const { return alpha_format_ == afDefined; }

  // The strip's pixels, made as they are read; a failure to read a source
  // is put in the report too.
  const TDisplayRows& Strip() const;
  // The strip's bottom-left pixel (B in the low byte), what the buttons key
  // out; 0 for an empty strip.
  std::uint32_t BottomLeftPixel() const;
  // Whether the buttons' colour key takes pixels that show: the strip has
  // alpha and a fully transparent bottom-left pixel, so the key is black,
  // and of the rows read so far some pixel at least half opaque is black
  // once premultiplied. Known for the whole strip once it has been written.
  bool KeysOutVisiblePixels() const { return keys_out_visible_.load(); }

  // The composition into a bitmap, which holds the strip whole: each source
  // opened, readied and copied into its cell in turn, and let go before the
  // next, so that no more than one is held beside the strip. `strip` is left
  // as the steps leave the bitmap they fill: its alpha mode set once the
  // first source is in, then sized (a strip of that size already keeps its
  // image and only the cells' pixels change), then every cell copied; on a
  // failure, the cells before the failing source.
  static void ComposeInto(const TStringList& sources, TBitmap& strip, TCompositionReport& report,
                          int density = 1);

 private:
  class TStrip;
  class TSources;
  struct TCell;

  TComposition(TCompositionReport& report);
  void Failed(int source) const;

  std::vector<TCell> cells_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  TAlphaFormat alpha_format_ = afIgnored;
  std::unique_ptr<TStrip> strip_;
  // The key is black: rows read are looked at for the pixels it takes.
  bool black_key_ = false;
  mutable std::atomic<bool> keys_out_visible_{false};
  TCompositionReport& report_;
  mutable std::mutex report_mutex_;
};

}  // namespace glyphstrip
