// What the harness's modes share: the largest image they compose, the
// failures a composition may end in, two compositions that must agree, and
// the files the composition writes from its rows against those the strip in
// memory writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "composer/base/tstringlist.h"
#include "composer/bitmap/tbitmap.h"

namespace glyphstrip {
class Exception;
}

namespace glyphstrip::fuzz {

// Images between this and the 1 GiB rule are legal but only slow the search
// down; what is larger is still fed in, since refusing it costs nothing.
inline constexpr std::uint64_t kHarnessImageBytes = std::uint64_t{256} << 10;

// "class: message" of a failure a composition may end in; any other class is
// a finding.
std::string KnownFailure(const Exception& e);

// What one composition left: the strip, or its failure ("class: message").
struct TStripOutcome {
  std::optional<std::string> failure;
  TBitmap strip;
};

// The same failure, or strips of the same size, alpha mode and pixels;
// `what` names the pair in a finding.
void ExpectSameOutcome(const TStripOutcome& a, const TStripOutcome& b, const char* what);

// The BMP and PNG files written from the composition of `names`, band by
// band and holding no strip, within `bound` bytes of images, are the files
// `strip` writes from memory.
void ExpectSameFiles(const TStringList& names, const TBitmap& strip, std::uint64_t bound,
                     const char* what);

}  // namespace glyphstrip::fuzz
