#include "composer/compose/composition.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <stop_token>

#include "composer/base/errors.h"
#include "composer/base/out_of_memory.h"
#include "composer/base/string_table.h"
#include "composer/base/thread_budget.h"
#include "composer/compose/open_source.h"
#include "composer/image/stretch_copy.h"

namespace glyphstrip {
namespace {

std::vector<TCellSource> FileCells(const TStringList& names) {
  std::vector<TCellSource> cells;
  cells.reserve(static_cast<std::size_t>(names.Count()));
  for (int i = 0; i < names.Count(); ++i) cells.push_back({names[i], {}});
  return cells;
}

// SetSize's fill, which a cell keeps when its source copies nothing.
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
// Rows made at once when a cell is copied into a bitmap.
constexpr std::size_t kBandBytes = std::size_t{1} << 18;
// A cell smaller than this is copied before a second thread would start.
constexpr std::int64_t kParallelPixels = std::int64_t{1} << 20;
// As the canvas copy: bound by faulting in the strip's pages.
constexpr int kCellParts = 2;

}  // namespace

struct TComposition::TCell {
  std::unique_ptr<TSource> source;
  // Null when the source copies nothing.
  std::unique_ptr<TStretchCopy> copy;
  std::int32_t left = 0;
  std::int32_t width = 0;

  // The cell's part of `target`; a cell that copies nothing is filled
  // white when `white`.
  void Read(const TCopyTarget& target, bool white, TCopyRoom& room) const {
    if (copy) {
      copy->CopyRows(target, target.first_row, target.first_row + target.rows, room);
      return;
    }
    const std::int32_t from = std::max(left, target.first_column);
    const std::int32_t to = std::min(left + width, target.first_column + target.columns);
    if (!white || from >= to) return;
    for (std::int32_t y = target.first_row; y < target.first_row + target.rows; ++y) {
      auto* pixel = reinterpret_cast<std::uint32_t*>(target.Pixel(from, y));
      std::fill(pixel, pixel + (to - from), kWhite);
    }
  }
};

// The sources in cell order as the composition takes them, one at a time:
// opened, the work bitmap's alpha mode carried on by each, and readied for
// its cell. The first sets the cell size and the strip's alpha mode.
class TComposition::TSources {
 public:
  TSources(const std::vector<TCellSource>& cells, TCompositionReport& report, int density)
      : cells_(cells), report_(report), density_(density) {
    report_ = TCompositionReport{};
  }

  bool Done() const { return static_cast<std::size_t>(next_) == cells_.size(); }
  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  std::int32_t CellWidth() const { return report_.cell_width; }
  TAlphaFormat AlphaFormat() const { return alpha_format_; }

  TCell Next() {
    const int i = next_++;
    report_.failed_source = i;
    const TCellSource& from = cells_[static_cast<std::size_t>(i)];
    std::unique_ptr<TSource> source =
        from.open ? from.open(density_) : OpenSource(from.name, density_);
    const TImageData& facts = source->Facts();
    report_.sources.push_back({from.name, source->Kind(), facts.width, facts.height, false});
    if (facts.pixel_format == pf32bit) work_alpha_ = afDefined;
    if (i == 0) {
      report_.cell_width = facts.width;
      report_.cell_height = facts.height;
      alpha_format_ = work_alpha_;
    }
    const std::int32_t w = report_.cell_width;
    const std::int32_t h = report_.cell_height;
    // Every source is read as a load would read it, even into an empty
    // strip: a source that fails to decode fails the composition.
    const TRowSource& rows = source->Prepare({w, h, work_alpha_ == afDefined});
    report_.sources.back().pixels_cut_short = source->PixelsCutShort();
    if (i == 0) {
      // The strip is sized once the first source is in; one wider than an
      // image can be is refused as image creation refuses it.
      report_.failed_source = -1;
      const auto strip_width = static_cast<std::int64_t>(cells_.size()) * w;
      if (strip_width > std::numeric_limits<std::int32_t>::max()) RaiseOutOfMemory();
      (void)TImageData::Describe(static_cast<std::int32_t>(strip_width), h, 32);
      width_ = static_cast<std::int32_t>(strip_width);
      height_ = h;
    }
    TCell cell;
    cell.left = i * w;
    cell.width = w;
    if (!facts.Empty() && width_ > 0 && height_ > 0) {
      cell.copy =
          std::make_unique<TStretchCopy>(Rect(cell.left, 0, cell.left + w, h), width_, height_,
                                         rows, Rect(0, 0, rows.Width(), rows.Height()));
    }
    cell.source = std::move(source);
    report_.failed_source = -1;
    return cell;
  }

 private:
  const std::vector<TCellSource>& cells_;
  TCompositionReport& report_;
  int density_;
  int next_ = 0;
  TAlphaFormat work_alpha_ = afIgnored;
  TAlphaFormat alpha_format_ = afIgnored;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
};

// The strip as its rows are read: each cell's rows copied from its source.
class TComposition::TStrip final : public TDisplayRows {
 public:
  struct TRoomOfCopies final : TRoom {
    TCopyRoom copy;
  };

  explicit TStrip(const TComposition& composition)
      : TDisplayRows(composition.width_, composition.height_), composition_(composition) {}

  std::unique_ptr<TRoom> MakeRoom() const override {
    auto room = std::make_unique<TRoomOfCopies>();
    for (const TCell& cell : composition_.cells_) {
      if (cell.copy) cell.copy->ReserveRoom(room->copy);
    }
    return room;
  }

  void ReadPixels(const TWindow& window, std::uint8_t* out, std::size_t stride, bool bottom_up,
                  TRoom& room) const override {
    const TCopyTarget target{
        out, stride, window.first_row, window.rows, window.first_column, window.columns, bottom_up};
    for (std::size_t i = 0; i < composition_.cells_.size(); ++i) {
      try {
        composition_.cells_[i].Read(target, true, static_cast<TRoomOfCopies&>(room).copy);
      } catch (...) {
        composition_.Failed(static_cast<int>(i));
        throw;
      }
    }
    if (composition_.black_key_ && !composition_.keys_out_visible_.load()) {
      LookForKeyedOutPixels(window, out, stride);
    }
  }

 private:
  // Pixels at least half opaque that are black once premultiplied: what a
  // black colour key takes that the strip shows.
  void LookForKeyedOutPixels(const TWindow& window, const std::uint8_t* out,
                             std::size_t stride) const {
    for (std::int32_t k = 0; k < window.rows; ++k) {
      const std::uint8_t* p = out + static_cast<std::size_t>(k) * stride;
      for (std::int32_t x = 0; x < window.columns; ++x, p += 4) {
        if (p[3] >= 128 && p[0] == 0 && p[1] == 0 && p[2] == 0) {
          composition_.keys_out_visible_.store(true);
          return;
        }
      }
    }
  }

  const TComposition& composition_;
};

TComposition::TComposition(TCompositionReport& report) : report_(report) {}

TComposition::TComposition(const TStringList& sources, TCompositionReport& report, int density) try
    : TComposition(FileCells(sources), report, density) {
} catch (const std::bad_alloc&) {
  RaiseOutOfMemory();
}

TComposition::TComposition(const std::vector<TCellSource>& sources, TCompositionReport& report,
                           int density) try
    : TComposition(report) {
  TSources walk(sources, report_, density);
  cells_.reserve(sources.size());
  while (!walk.Done()) cells_.push_back(walk.Next());
  width_ = walk.Width();
  height_ = walk.Height();
  alpha_format_ = walk.AlphaFormat();
  strip_ = std::make_unique<TStrip>(*this);
  black_key_ =
      alpha_format_ != afIgnored && width_ > 0 && height_ > 0 && BottomLeftPixel() >> 24 == 0;
} catch (const std::bad_alloc&) {
  RaiseOutOfMemory();
}

TComposition::~TComposition() = default;

const TDisplayRows& TComposition::Strip() const {
  return *strip_;
}

void TComposition::Failed(int source) const {
  const std::lock_guard lock(report_mutex_);
  if (report_.failed_source < 0) report_.failed_source = source;
}

std::uint32_t TComposition::BottomLeftPixel() const {
  if (width_ <= 0 || height_ <= 0) return 0;
  std::vector<std::uint32_t> row(static_cast<std::size_t>(width_));
  auto room = strip_->MakeRoom();
  strip_->ReadRows(height_ - 1, 1, reinterpret_cast<std::uint8_t*>(row.data()), row.size() * 4,
                   false, *room);
  return row[0];
}

void TComposition::ComposeInto(const TStringList& sources, TBitmap& strip,
                               TCompositionReport& report, int density) try {
  const std::vector<TCellSource> cells = FileCells(sources);
  TSources walk(cells, report, density);
  bool fresh = false;
  std::uint8_t* base = nullptr;
  std::size_t stride = 0;
  for (int i = 0; !walk.Done(); ++i) {
    const TCell cell = walk.Next();
    if (i == 0) {
      strip.SetAlphaFormat(walk.AlphaFormat());
      fresh = strip.Width() != walk.Width() || strip.Height() != walk.Height();
      // Every pixel is about to be copied or filled: no white fill first.
      if (fresh) strip.SetImage(TImageData::CreateDevice(walk.Width(), walk.Height()));
      if (strip.Empty()) continue;
      // Only an image in the display format has a drawing surface.
      const TImageData& image = strip.Image();
      if (image.bits_per_pixel != 32 || image.pixel_format != pfDevice) {
        throw EInvalidOperation(std::string(SNoCanvasHandle));
      }
      base = strip.ScanLine(0);
      stride = image.stride;
    }
    if (strip.Empty()) continue;
    const std::int32_t height = walk.Height();
    const auto band = static_cast<std::int32_t>(
        std::clamp<std::size_t>(kBandBytes / (static_cast<std::size_t>(walk.CellWidth()) * 4), 1,
                                static_cast<std::size_t>(height)));
    const std::int64_t bands = (height + band - 1) / band;
    const TWorkShare share(std::int64_t{walk.CellWidth()} * height >= kParallelPixels
                               ? static_cast<int>(std::min<std::int64_t>(kCellParts, bands))
                               : 1);
    std::vector<TCopyRoom> rooms(static_cast<std::size_t>(share.Parts()));
    if (cell.copy) {
      for (TCopyRoom& room : rooms) cell.copy->ReserveRoom(room);
    }
    std::atomic<std::int64_t> next{0};
    try {
      share.Run([&](int part, const std::stop_token& stop) {
        TCopyRoom& room = rooms[static_cast<std::size_t>(part)];
        for (std::int64_t j = next++; j < bands && !stop.stop_requested(); j = next++) {
          const auto first = static_cast<std::int32_t>(j * band);
          const std::int32_t count = std::min(band, height - first);
          const TCopyTarget target{base + static_cast<std::size_t>(first) * stride,
                                   stride,
                                   first,
                                   count,
                                   0,
                                   walk.Width(),
                                   false};
          cell.Read(target, fresh, room);
        }
      });
    } catch (...) {
      report.failed_source = i;
      throw;
    }
  }
} catch (const std::bad_alloc&) {
  RaiseOutOfMemory();
}

}  // namespace glyphstrip
