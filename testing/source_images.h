// The four state images the benchmarks, bench/compare.sh and the identity
// test compose: up and clicked S × S, disabled 1.5 S × 1.5 S and down
// 0.5 S × 0.5 S, so every strip both shrinks and enlarges. Integer arithmetic
// only, so every build draws the same bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "testing/bmp_builder.h"

namespace glyphstrip::testkit {

enum class TSourceKind {
  kAlpha32,    // 32-bit, straight alpha: an opaque disc fading out to a transparent rim
  kRgb24,      // 24-bit, the same colours
  kPalette8,   // 8-bit with a 256-entry table
  kRle8,       // RLE8 bands
  kMasked32,   // 32-bit bit fields with the fourth byte as alpha (pfCustom)
  kZeroAlpha,  // 32-bit whose fourth bytes are all zero, taken as opaque
};

const char* KindName(TSourceKind kind);

// Side of source `role` (0 up, 1 disabled, 2 clicked, 3 down) for a cell of s.
std::int32_t SourceSide(std::int32_t s, int role);

// Colour 0x00RRGGBB, varied by position and role so no two cells match.
std::uint32_t SourceRgb(int x, int y, std::int32_t w, std::int32_t h, int role);

// Alpha of a disc: opaque within half the radius, fading to 0 at the rim;
// most pixels are partly transparent, as on an anti-aliased glyph's edge.
std::uint32_t SourceAlpha(int x, int y, std::int32_t w, std::int32_t h);

// RLE8 rows of runs up to 255 long, each row ended, the image ended.
Bytes EncodeRle8(std::int32_t w, std::int32_t h, int role);

std::vector<std::uint32_t> SourcePalette(int role);

// The bytes of source `role` of `kind` for a cell of s × s.
Bytes SourceFile(TSourceKind kind, std::int32_t s, int role);

// Writes the four sources of `kinds[role]` into `directory`.
void WriteSources(const std::string& directory, std::int32_t s,
                  const std::array<TSourceKind, 4>& kinds);

// The file names the composer reads, in cell order.
inline constexpr std::array<const char*, 4> kBenchSourceNames = {
    "EMOTION_1_UP.bmp", "EMOTION_2_DISABLE.bmp", "EMOTION_3_CLICK.bmp", "EMOTION_4_DOWN.bmp"};

}  // namespace glyphstrip::testkit
