// The renderer draws premultiplied pixels (each colour already multiplied by
// its alpha); a source with alpha holds straight ones, as a PNG's are. One
// formula turns the first into the second, the inverse of the premultiply
// that a work bitmap whose alpha mode is afDefined applies on load:
//
//   A = 0:  c = 0
//   else:   c = ⌊(2·p·255 + A) / (2·A)⌋, at most 255
//
// for each colour byte p of a pixel of alpha A: p · 255 / A rounded to
// nearest, halves up. For every p ≤ A (all the renderer makes), premultiplying
// c again by A gives p back exactly, so a source drawn into a strip with
// alpha keeps the renderer's own pixels. It is the un-premultiply of the
// save (image/pixel_ops.h), shared rather than written twice.
#pragma once

#include <cstddef>
#include <cstdint>

namespace glyphstrip {

// `pixels` 4-byte pixels (B, G, R, A) at `row` made straight in place; the
// alpha bytes are kept.
void StraightenPixels(std::uint8_t* row, std::size_t pixels);

}  // namespace glyphstrip
