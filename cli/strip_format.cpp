/*
 * Chooses between BMP and PNG for a strip and hands it to the matching writer; a requested format
 * outranks the output's extension.
 */
#include "cli/strip_format.h"

#include <algorithm>
#include <cctype>

#include "composer/png/png_writer.h"

namespace glyphstrip::cli {
namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

TStripFormat StripFormatFor(const std::string& output, const std::string& requested) {
  // Any request but "png" gives BMP, so an unknown format raises no error here.
  if (!requested.empty())
    return Lower(requested) == "png" ? TStripFormat::kPng : TStripFormat::kBmp;
  const std::string name = Lower(output);
  // The size test keeps the unsigned subtraction from wrapping on names under four characters.
  const bool png = name.size() >= 4 && name.compare(name.size() - 4, 4, ".png") == 0;
  return png ? TStripFormat::kPng : TStripFormat::kBmp;
}

void SaveStrip(const TBitmap& strip, const std::string& output, TStripFormat format) {
  if (format == TStripFormat::kPng) {
    SavePngFile(strip.Image(), strip.AlphaFormat(), output);
  } else {
    strip.SaveToFile(output);
  }
}

}  // namespace glyphstrip::cli
