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

std::size_t HashOf(std::span<const std::uint8_t> text) {
  return std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

// A document's own size (no drawing), or one drawing of it.
struct TEntry {
  std::size_t hash = 0;  // of the text
  std::vector<std::uint8_t> text;
  TOwnSize own;
  std::shared_ptr<const TImageData> drawing;

  std::size_t Weight() const { return text.size() + (drawing ? drawing->pixels.size() : 0); }
  bool Holds(std::size_t other_hash, std::span<const std::uint8_t> other) const {
    return hash == other_hash && std::ranges::equal(text, other);
  }
};

// Tree workers open documents side by side.
class TKept {
 public:
  template <typename Match>
  const TEntry* Find(std::size_t hash, std::span<const std::uint8_t> text, Match match) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->Holds(hash, text) && match(*it)) {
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

std::optional<TOwnSize> FindOwnSize(std::span<const std::uint8_t> text) {
  if (text.size() > kMaxText) return std::nullopt;
  const std::size_t hash = HashOf(text);
  TKept& kept = Kept();
  const std::lock_guard lock(kept.mutex);
  const TEntry* e = kept.Find(hash, text, [](const TEntry& entry) { return !entry.drawing; });
  if (e == nullptr) return std::nullopt;
  return e->own;
}

void KeepOwnSize(std::span<const std::uint8_t> text, const TOwnSize& size) {
  if (text.size() > kMaxText) return;
  // Memory refused here only means the size is found again next time.
  try {
    KeepEntry(TEntry{HashOf(text), {text.begin(), text.end()}, size, nullptr});
  } catch (const std::bad_alloc&) {
  }
}

std::shared_ptr<const TImageData> FindDrawing(std::span<const std::uint8_t> text, double own_width,
                                              double own_height, std::int32_t width,
                                              std::int32_t height) {
  if (text.size() > kMaxText) return nullptr;
  const std::size_t hash = HashOf(text);
  TKept& kept = Kept();
  const std::lock_guard lock(kept.mutex);
  const TEntry* e = kept.Find(hash, text, [&](const TEntry& entry) {
    return SameSize(entry, own_width, own_height, width, height);
  });
  return e == nullptr ? nullptr : e->drawing;
}

void KeepDrawing(std::span<const std::uint8_t> text, double own_width, double own_height,
                 std::shared_ptr<const TImageData> drawing) {
  if (text.size() > kMaxText || drawing->pixels.size() > kMaxDrawing) return;
  // Memory refused here only means the document is drawn again next time.
  try {
    KeepEntry(TEntry{HashOf(text),
                     {text.begin(), text.end()},
                     {own_width, own_height, TLibrsvgRenderer::TSizeFrom::kNone},
                     std::move(drawing)});
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace glyphstrip::svg_drawings
