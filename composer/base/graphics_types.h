// Plain value types shared by the bitmap object, its canvas and the controls.
#pragma once

#include <cstdint>

namespace glyphstrip {

// Storage format of an image, in the order whose values scripts may see.
enum TPixelFormat : std::uint8_t {
  pfDevice,
  pf1bit,
  pf4bit,
  pf8bit,
  pf15bit,
  pf16bit,
  pf24bit,
  pf32bit,
  pfCustom
};

enum TAlphaFormat : std::uint8_t { afIgnored, afDefined, afPremultiplied };

enum TTransparentMode : std::uint8_t { tmAuto, tmFixed };

// $00BBGGRR for a direct colour; system colours and flags use the high byte.
using TColor = std::int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;
// Marks a colour taken from a bitmap's pixels.
inline constexpr TColor kBitmapColorFlag = 0x02000000;

// The default canvas copy mode: the destination takes the source's pixels.
inline constexpr std::uint32_t SRCCOPY = 0x00CC0020;

// A rectangle exclusive of its right and bottom edges.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  constexpr int Width() const { return Right - Left; }
  constexpr int Height() const { return Bottom - Top; }
  friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

constexpr TRect Rect(int left, int top, int right, int bottom) {
  return TRect{left, top, right, bottom};
}

}  // namespace glyphstrip
