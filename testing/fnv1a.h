// FNV-1a, 64 bits: the digest the identity test and the fuzz harness keep of
// files and pixels.
#pragma once

#include <cstdint>
#include <span>

namespace glyphstrip::testkit {

inline constexpr std::uint64_t kFnv1aBasis = 0xCBF29CE484222325ull;

// The digest of `bytes` continued from `digest` (the basis for a fresh one).
std::uint64_t Fnv1a(std::span<const std::uint8_t> bytes, std::uint64_t digest = kFnv1aBasis);

}  // namespace glyphstrip::testkit
