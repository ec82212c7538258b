/*
 * Ends the run when two ways of composing the same sources differ. Failures are reduced to text by
 * KnownFailure, so outcomes are compared as strings before any pixels are read; strips are then
 * compared row by row and written files byte by byte. Mismatches go through CheckPair, which
 * prints the pair's name and then aborts through Fail.
 */
#include "fuzz/strip_checks.h"

#include <cstdio>
#include <cstring>
#include <span>
#include <sstream>
#include <vector>

#include "composer/base/errors.h"
#include "composer/bmp/bmp_writer.h"
#include "composer/compose/composition.h"
#include "composer/png/png_writer.h"
#include "fuzz/memory_bound.h"

namespace glyphstrip::fuzz {
namespace {

// Names the pair before a failed check ends the run.
void CheckPair(bool ok, const char* what, const char* check) {
  if (ok) return;
  std::fprintf(stderr, "%s\n", what);
  Fail(check);
}

std::vector<std::uint8_t> Png(const TDisplayRows& rows, bool unpremultiply) {
  std::vector<std::uint8_t> file;
  WritePng(rows, unpremultiply, [&file](std::span<const std::uint8_t> bytes) {
    file.insert(file.end(), bytes.begin(), bytes.end());
  });
  return file;
}

}  // namespace

std::string KnownFailure(const Exception& e) {
  const std::string_view name = e.ClassName();
  Check(name == "EReadError" || name == "EInvalidGraphic" || name == "EOSError",
        "unexpected exception class");
  return std::string(name) + ": " + e.Message();
}

void ExpectSameOutcome(const TStripOutcome& a, const TStripOutcome& b, const char* what) {
  CheckPair(a.failure == b.failure, what, "compositions: failure");
  // The failures are equal by now, so one being set means both are, and there are no strips to
  // compare.
  if (a.failure) return;
  const TBitmap& p = a.strip;
  const TBitmap& q = b.strip;
  CheckPair(p.Width() == q.Width() && p.Height() == q.Height(), what, "compositions: size");
  CheckPair(p.AlphaFormat() == q.AlphaFormat(), what, "compositions: alpha mode");
  const std::size_t row_bytes = static_cast<std::size_t>(p.Width()) * 4;
  for (int y = 0; y < p.Height(); ++y) {
    CheckPair(std::memcmp(p.ScanLine(y), q.ScanLine(y), row_bytes) == 0, what,
              "compositions: pixels");
  }
}

void ExpectSameFiles(const TStringList& names, const TBitmap& strip, std::uint64_t bound,
                     const char* what) {
  std::ostringstream expected_bmp;
  strip.SaveToStream(expected_bmp);
  const TImageDisplayRows strip_rows(strip.Image());
  // The strip decides here whether to unpremultiply, while the composition answers through
  // Unpremultiplies, so the file comparison covers that choice too.
  const std::vector<std::uint8_t> expected_png =
      Png(strip_rows, strip.AlphaFormat() == afDefined && strip.Image().HasAlphaBytes());
  std::ostringstream bmp;
  std::vector<std::uint8_t> png;
  {
    // The expected files already exist and are not charged to this bound. Declared first, it is
    // destroyed last and sees the peak of the composition and both writes, including the growth of
    // the two output buffers.
    const TMemoryBound held(bound, what);
    TCompositionReport report;
    const TComposition composition(names, report);
    WriteBmp(composition.Strip(), composition.Unpremultiplies(), bmp);
    png = Png(composition.Strip(), composition.Unpremultiplies());
  }
  CheckPair(bmp.str() == expected_bmp.str(), what, "composed rows: BMP file");
  CheckPair(png == expected_png, what, "composed rows: PNG file");
}

}  // namespace glyphstrip::fuzz
