#include "composer/svg/svg_drawings.h"

#include <algorithm>
#include <functional>
#include <list>
#include <mutex>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

namespace glyphstrip::svg_drawings {
namespace {

constexpr std::size_t kMaxText = std::size_t{64} << 10;
constexpr std::size_t kMaxDrawing = std::size_t{64} << 10;
constexpr std::size_t kMaxKept = std::size_t{2} << 20;
// Few enough that a look through them all costs next to nothing.
constexpr std::size_t kMaxEntries = 64;

// A document's own size (no drawing), or one drawing of it.
struct TEntry {
  std::size_t hash = 0;  // of the text
  std::vector<std::uint8_t> text;
  TOwnSize own;
  std::shared_ptr<const TImageData> drawing;

  std::size_t Weight() const { return text.size() + (drawing ? drawing->pixels.size() : 0); }
  bool Holds(const TText& other) const {
    return hash == other.hash && std::ranges::equal(text, other.bytes);
  }
};

// Tree workers open documents side by side.
class TKept {
 public:
  template <typename Match>
  const TEntry* Find(const TText& text, Match match) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->Holds(text) && match(*it)) {
        entries_.splice(entries_.begin(), entries_, it);
        return &entries_.front();
      }
    }
    return nullptr;
  }

  void Keep(TEntry entry) {
    weight_ += entry.Weight();
    entries_.push_front(std::move(entry));
    while (weight_ > kMaxKept || entries_.size() > kMaxEntries) {
      weight_ -= entries_.back().Weight();
      entries_.pop_back();
    }
  }

  std::mutex mutex;

 private:
  std::list<TEntry> entries_;  // the most recently used first
  std::size_t weight_ = 0;
};

// Never destroyed: a thread may still open a document while the program
// runs its exit handlers.
TKept& Kept() {
  static TKept& kept = *new TKept;
  return kept;
}

bool SameSize(const TEntry& e, double own_width, double own_height, std::int32_t width,
              std::int32_t height) {
  return e.drawing && e.own.width == own_width && e.own.height == own_height &&
         e.drawing->width == width && e.drawing->height == height;
}

void KeepEntry(TEntry entry) {
  TKept& kept = Kept();
  const std::lock_guard lock(kept.mutex);
  kept.Keep(std::move(entry));
}

}  // namespace

TText TextOf(std::span<const std::uint8_t> bytes) {
  // A text past the bound is never kept: no need to hash it.
  if (bytes.size() > kMaxText) return {bytes, 0};
  return {bytes, std::hash<std::string_view>{}(
                     std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))};
}

std::optional<TOwnSize> FindOwnSize(const TText& text) {
  if (text.bytes.size() > kMaxText) return std::nullopt;
  TKept& kept = Kept();
  const std::lock_guard lock(kept.mutex);
  const TEntry* e = kept.Find(text, [](const TEntry& entry) { return !entry.drawing; });
  if (e == nullptr) return std::nullopt;
  return e->own;
}

void KeepOwnSize(const TText& text, const TOwnSize& size) {
  if (text.bytes.size() > kMaxText) return;
  // Memory refused here only means the size is found again next time.
  try {
    KeepEntry(TEntry{text.hash, {text.bytes.begin(), text.bytes.end()}, size, nullptr});
  } catch (const std::bad_alloc&) {
  }
}

std::shared_ptr<const TImageData> FindDrawing(const TText& text, double own_width,
                                              double own_height, std::int32_t width,
                                              std::int32_t height) {
  if (text.bytes.size() > kMaxText) return nullptr;
  TKept& kept = Kept();
  const std::lock_guard lock(kept.mutex);
  const TEntry* e = kept.Find(text, [&](const TEntry& entry) {
    return SameSize(entry, own_width, own_height, width, height);
  });
  return e == nullptr ? nullptr : e->drawing;
}

void KeepDrawing(const TText& text, double own_width, double own_height,
                 std::shared_ptr<const TImageData> drawing) {
  if (text.bytes.size() > kMaxText || drawing->pixels.size() > kMaxDrawing) return;
  // Memory refused here only means the document is drawn again next time.
  try {
    KeepEntry(TEntry{text.hash,
                     {text.bytes.begin(), text.bytes.end()},
                     {own_width, own_height, TLibrsvgRenderer::TSizeFrom::kNone},
                     std::move(drawing)});
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace glyphstrip::svg_drawings
