// An opened source picture, whatever its format: what a load of it installs
// (its facts, known before any pixel is decoded) and, once the composition
// has said how it is copied, the rows that copy reads. Each format's reader
// makes one; the composition takes every source through this alone.
#pragma once

#include <cstdint>

#include "composer/image/image_data.h"
#include "composer/image/row_source.h"

namespace glyphstrip {

enum class TSourceKind : std::uint8_t { kBmp, kPng, kSvg };

// How the composition copies a source into its cell.
struct TCellCopy {
  std::int32_t width = 0;  // of the cell
  std::int32_t height = 0;
  // 32-bit pixels that carry alpha are premultiplied by their fourth byte,
  // as a work bitmap whose alpha mode is afDefined premultiplies them on load.
  bool premultiply = false;
};

class TSource {
 public:
  virtual ~TSource() = default;
  TSource(const TSource&) = delete;
  TSource& operator=(const TSource&) = delete;

  TSourceKind Kind() const { return kind_; }
  // The image a load installs, everything but its pixels: size, storage
  // depth, pixel format, masks, palette and the file's own fields.
  const TImageData& Facts() const { return facts_; }
  // The file holds fewer pixels than its image takes; the others are zero.
  bool PixelsCutShort() const { return pixels_cut_short_; }

  // The rows a copy of the whole source into `cell` reads, in their own
  // size (Width × Height of the result), readable while this lives and
  // from several threads at once. What is read from the file in place
  // stays there; what must be decoded first is held at most at the cell's
  // samples (a larger image keeps only the pixels the copy takes), so that
  // the copy of the result equals the copy of the whole image. Raises the
  // failures decoding finds. Called once, before any copy.
  virtual const TRowSource& Prepare(const TCellCopy& cell) = 0;

 protected:
  explicit TSource(TSourceKind kind) : kind_(kind) {}

  TImageData facts_;
  bool pixels_cut_short_ = false;

 private:
  TSourceKind kind_;
};

}  // namespace glyphstrip
