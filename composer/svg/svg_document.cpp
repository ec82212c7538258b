#include "composer/svg/svg_document.h"

#include <zlib.h>

#include <algorithm>
#include <new>
#include <string>
#include <string_view>

#include "composer/base/errors.h"
#include "composer/base/out_of_memory.h"
#include "composer/base/string_table.h"
#include "composer/svg/svg_markup.h"

namespace glyphstrip {
namespace {

constexpr std::size_t kChunkBytes = std::size_t{64} << 10;

bool IsGzip(std::span<const std::uint8_t> head) {
  return head.size() >= 2 && head[0] == 0x1F && head[1] == 0x8B;
}

// The document's text in order, a piece at a time: the bytes themselves, or
// what their gzip stream inflates to.
class TDocumentText {
 public:
  explicit TDocumentText(const TSourceBytes& bytes)
      : bytes_(bytes), compressed_(IsGzip(bytes.Head())) {
    if (!compressed_) return;
    input_.resize(kChunkBytes);
    // 16 + 15: a gzip wrapper, its header and trailer checked, the largest
    // window.
    if (inflateInit2(&stream_, 16 + 15) != Z_OK) RaiseOutOfMemory();
    inflating_ = true;
  }
  ~TDocumentText() {
    if (inflating_) inflateEnd(&stream_);
  }
  TDocumentText(const TDocumentText&) = delete;
  TDocumentText& operator=(const TDocumentText&) = delete;

  bool Compressed() const { return compressed_; }

  // Up to `size` bytes of text into `into`; 0 at the end.
  std::size_t Read(std::uint8_t* into, std::size_t size) {
    if (!compressed_) {
      const std::size_t n = bytes_.ReadAt(offset_, into, size);
      offset_ += n;
      return n;
    }
    if (ended_) return 0;
    stream_.next_out = into;
    stream_.avail_out = static_cast<uInt>(std::min<std::size_t>(size, kChunkBytes));
    while (stream_.avail_out > 0 && !ended_) {
      if (stream_.avail_in == 0) {
        const std::size_t n = bytes_.ReadAt(offset_, input_.data(), input_.size());
        offset_ += n;
        if (n == 0) {
          // The bytes end inside the stream: cut short, as a PNG's are.
          // What was inflated before is handed out first.
          if (stream_.next_out != into) break;
          throw EReadError(std::string(SReadError));
        }
        stream_.next_in = input_.data();
        stream_.avail_in = static_cast<uInt>(n);
      }
      const int status = inflate(&stream_, Z_NO_FLUSH);
      if (status == Z_MEM_ERROR) RaiseOutOfMemory();
      if (status == Z_STREAM_END) {
        ended_ = true;
        std::uint8_t more = 0;
        if (stream_.avail_in > 0 || bytes_.ReadAt(offset_, &more, 1) > 0) InvalidGraphic();
      } else if (status != Z_OK) {
        InvalidGraphic();
      }
    }
    return static_cast<std::size_t>(stream_.next_out - into);
  }

 private:
  [[noreturn]] static void InvalidGraphic() { throw EInvalidGraphic(std::string(SInvalidBitmap)); }

  const TSourceBytes& bytes_;
  bool compressed_;
  bool inflating_ = false;
  bool ended_ = false;
  std::uint64_t offset_ = 0;
  z_stream stream_{};
  std::vector<std::uint8_t> input_;  // what is read ahead of inflating
};

std::string_view AsText(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A first glance at the head alone: only markup (after a byte-order mark
// and white space) or a gzip stream can be an SVG document.
bool MayBeSvg(std::span<const std::uint8_t> head) {
  if (IsGzip(head)) return true;
  const std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
  return RootElement(text) != TRootElement::kNotMarkup;
}

}  // namespace

bool IsSvgDocument(const TSourceBytes& bytes) try {
  if (!MayBeSvg(bytes.Head())) return false;
  TDocumentText text(bytes);
  std::vector<std::uint8_t> seen;
  std::size_t piece = 1024;
  while (seen.size() < kMaxSvgDocumentBytes) {
    const std::size_t at = seen.size();
    seen.resize(at + std::min(piece, kMaxSvgDocumentBytes - at));
    const std::size_t n = text.Read(seen.data() + at, seen.size() - at);
    seen.resize(at + n);
    switch (RootElement(AsText(seen))) {
      case TRootElement::kSvg:
        return true;
      case TRootElement::kNotMarkup:
      case TRootElement::kOther:
        return false;
      case TRootElement::kUnseen:
        break;
    }
    if (n == 0) return false;
    piece = std::min(piece * 4, kChunkBytes);
  }
  return false;
} catch (const Exception&) {
  return false;
} catch (const std::bad_alloc&) {
  RaiseOutOfMemory();
}

TSvgDocument ReadSvgDocument(const TSourceBytes& bytes) try {
  TDocumentText text(bytes);
  TSvgDocument document;
  document.compressed = text.Compressed();
  if (!text.Compressed()) {
    document.text.reserve(
        static_cast<std::size_t>(std::min<std::uint64_t>(bytes.Size(), kMaxSvgDocumentBytes)) +
        kChunkBytes);
  }
  // In pieces to the end, however the file's size changed since it was
  // opened; the piece that passes the bound is the last read.
  while (true) {
    const std::size_t at = document.text.size();
    document.text.resize(at + kChunkBytes);
    const std::size_t n = text.Read(document.text.data() + at, kChunkBytes);
    document.text.resize(at + n);
    if (n == 0) break;
    if (document.text.size() > kMaxSvgDocumentBytes) RaiseOutOfMemory();
  }
  const TMarkupCount count = CountMarkup(AsText(document.text));
  if (count.elements > kMaxSvgElements || count.text_characters > kMaxSvgTextCharacters ||
      count.style_characters > kMaxSvgStyleCharacters) {
    RaiseOutOfMemory();
  }
  document.filter_passes = FilterPasses(count);
  return document;
} catch (const std::bad_alloc&) {
  RaiseOutOfMemory();
}

void CheckFilterWork(std::uint64_t filter_passes, std::int32_t width, std::int32_t height) {
  if (filter_passes == 0 || width <= 0 || height <= 0) return;
  const std::uint64_t pixels =
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  if (filter_passes > kMaxSvgFilterWork / pixels) RaiseOutOfMemory();
}

}  // namespace glyphstrip
