/*
 * Maps format names and file endings to BMP or PNG, ignoring letter case, and hands a
 * composition's strip to the matching writer, for a named file or an open stream.
 */
#include "cli/formats.h"

#include <algorithm>
#include <cctype>
#include <ostream>

#include "composer/base/errors.h"
#include "composer/base/string_table.h"
#include "composer/bmp/bmp_writer.h"
#include "composer/png/png_writer.h"

namespace glyphstrip::cli {
namespace {

bool SameLetters(std::string_view a, std::string_view b) {
  // The unsigned char parameters keep negative values from tolower, whose behaviour is undefined
  // for them.
  return std::ranges::equal(
      a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

std::string_view Extension(TImageFormat format) {
  return format == TImageFormat::kPng ? ".png" : ".bmp";
}

std::optional<TImageFormat> FormatNamed(std::string_view name) {
  if (SameLetters(name, "bmp")) return TImageFormat::kBmp;
  if (SameLetters(name, "png")) return TImageFormat::kPng;
  return std::nullopt;
}

TImageFormat FormatForOutputName(std::string_view file_name) {
  const std::string_view png = Extension(TImageFormat::kPng);
  // The size test comes first: for a name under four characters the subtraction would wrap round
  // and substr would throw. `x.PNG` is compared from position 1 and matches.
  const bool is_png = file_name.size() >= png.size() &&
                      SameLetters(file_name.substr(file_name.size() - png.size()), png);
  return is_png ? TImageFormat::kPng : TImageFormat::kBmp;
}

void SaveStrip(const TComposition& composition, const std::string& file_name, TImageFormat format) {
  if (format == TImageFormat::kBmp) {
    SaveBmpFile(composition.Strip(), composition.Unpremultiplies(), file_name);
  } else {
    SavePngFile(composition.Strip(), composition.Unpremultiplies(), file_name);
  }
}

void WriteStrip(const TComposition& composition, std::ostream& out, TImageFormat format) {
  if (format == TImageFormat::kBmp) {
    WriteBmp(composition.Strip(), composition.Unpremultiplies(), out);
    return;
  }
  WritePng(composition.Strip(), composition.Unpremultiplies(),
           [&out](std::span<const std::uint8_t> bytes) {
             out.write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
             // A stream records a failure in its state unless set to throw, so this is tested
             // after each piece and the exception carries it out of the callback.
             if (!out) throw EWriteError(std::string(SWriteError));
           });
}

}  // namespace glyphstrip::cli
