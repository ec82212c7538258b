#include "cli/formats.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <new>
#include <ostream>
#include <system_error>

#include "composer/base/errors.h"
#include "composer/base/out_of_memory.h"
#include "composer/base/string_table.h"
#include "composer/compose.h"
#include "composer/io/source_file.h"
#include "composer/png/png_writer.h"

namespace glyphstrip::cli {
namespace {

bool SameLetters(std::string_view a, std::string_view b) {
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
  const bool is_png = file_name.size() >= png.size() &&
                      SameLetters(file_name.substr(file_name.size() - png.size()), png);
  return is_png ? TImageFormat::kPng : TImageFormat::kBmp;
}

TImageFormat SourceFormat(std::span<const std::uint8_t> head) {
  return IsPngSignature(head) ? TImageFormat::kPng : TImageFormat::kBmp;
}

TSourceFacts LoadSource(const TOpenedSource& source, const std::string& file_name,
                        TBitmap& bitmap) {
  TSourceFacts facts;
  facts.format = SourceFormat(source.Head());
  if (facts.format == TImageFormat::kBmp) {
    bitmap.LoadFromFile(file_name);
    return facts;
  }
  TPngImage png = ReadPngFile(file_name);
  facts.png = png.header;
  bitmap.LoadFromImage(std::move(png.image));
  return facts;
}

TSourceFacts LoadSource(const std::string& file_name, TBitmap& bitmap) {
  const TOpenedSource source(file_name);
  return LoadSource(source, file_name, bitmap);
}

void ComposeStrip(const TStringList& sources, TBitmap& strip) try {
  // Each source is opened once, here, and its reader reads that open file.
  std::deque<TOpenedSource> opened;
  bool all_bmp = true;
  for (int i = 0; i < sources.Count(); ++i) {
    opened.emplace_back(sources[i]);
    all_bmp = all_bmp && SourceFormat(opened.back().Head()) == TImageFormat::kBmp;
  }
  if (all_bmp) {
    ComposeGlyphStrip(sources, strip);
    return;
  }
  ComposeGlyphStrip(
      sources.Count(),
      [&sources, &opened](int i, TBitmap& work) {
        // A failed load ends the composition and its work bitmap, so the
        // previous source need not outlive it: letting it go first holds one
        // decoded source at a time, never two.
        work.SetImage(nullptr);
        LoadSource(opened[static_cast<std::size_t>(i)], sources[i], work);
      },
      strip);
} catch (const std::bad_alloc&) {
  RaiseOutOfMemory();
}

void SaveStrip(const TBitmap& strip, const std::string& file_name, TImageFormat format) {
  if (format == TImageFormat::kBmp) {
    strip.SaveToFile(file_name);
    return;
  }
  SavePngFile(strip.Image(), strip.AlphaFormat(), file_name);
}

void WriteStrip(const TBitmap& strip, std::ostream& out, TImageFormat format) {
  if (format == TImageFormat::kBmp) {
    strip.SaveToStream(out);
    return;
  }
  WritePng(strip.Image(), strip.AlphaFormat(), [&out](std::span<const std::uint8_t> bytes) {
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw EWriteError(std::string(SWriteError));
  });
}

std::vector<std::string> SourceNameCandidates(std::string_view bmp_name) {
  const std::string_view stem = bmp_name.substr(0, bmp_name.rfind('.'));
  return {std::string(bmp_name), std::string(stem) + std::string(Extension(TImageFormat::kPng))};
}

std::string StateSourceName(const std::filesystem::path& folder, std::string_view bmp_name) {
  const std::vector<std::string> names = SourceNameCandidates(bmp_name);
  for (const std::string& name : names) {
    std::error_code ec;
    if (std::filesystem::exists(folder / name, ec)) return name;
  }
  return names.front();
}

}  // namespace glyphstrip::cli
