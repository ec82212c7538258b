#include "cli/info_command.h"

#include <cerrno>
#include <memory>
#include <new>
#include <ostream>
#include <sstream>

#include "cli/json.h"
#include "cli/pixel_format_name.h"
#include "cli/quoting.h"
#include "composer/base/errors.h"
#include "composer/base/string_table.h"
#include "composer/compose/open_source.h"
#include "composer/png/png_source.h"
#include "composer/svg/svg_source.h"

namespace glyphstrip::cli {
namespace {

std::string HumanLine(const std::string& file, const TImageData& image) {
  std::ostringstream line;
  // Memory refused inside the stream is raised, not a silently cut line.
  line.exceptions(std::ios::badbit);
  line << QuotedName(file) << ": " << image.width << 'x' << image.height << ' '
       << PixelFormatName(image.pixel_format) << ' ' << image.file_bits_per_pixel
       << " bpp, compression " << image.compression << ", header " << image.header_size << ", "
       << (image.top_down ? "top-down" : "bottom-up") << ", " << image.colors_used
       << (image.colors_used == 1 ? " colour used" : " colours used");
  return line.str();
}

// "FILE: WxH pf32bit, PNG colour type 6, 8-bit, not interlaced"
std::string PngHumanLine(const std::string& file, const TImageData& image, const TPngHeader& png) {
  std::ostringstream line;
  line.exceptions(std::ios::badbit);
  line << QuotedName(file) << ": " << image.width << 'x' << image.height << ' '
       << PixelFormatName(image.pixel_format) << ", PNG colour type " << int{png.color_type} << ", "
       << int{png.bit_depth} << "-bit, " << (png.interlaced ? "interlaced" : "not interlaced");
  return line.str();
}

std::string_view SizeFromName(TSvgSource::TSizeFrom from) {
  return from == TSvgSource::TSizeFrom::kViewBox ? "viewBox" : "width and height";
}

// "FILE: WxH pf32bit, SVG, size from width and height[, gzip-compressed]":
// the size it is drawn at as a first source.
std::string SvgHumanLine(const std::string& file, const TImageData& image, const TSvgSource& svg) {
  std::ostringstream line;
  line.exceptions(std::ios::badbit);
  line << file << ": " << image.width << 'x' << image.height << ' '
       << PixelFormatName(image.pixel_format) << ", SVG, size from " << SizeFromName(svg.SizeFrom())
       << (svg.Compressed() ? ", gzip-compressed" : "");
  return line.str();
}

// What every format's line begins with.
TJsonObject ImageJson(const std::string& file, std::string_view format, const TImageData& image) {
  TJsonObject json;
  json.String("file", file)
      .String("format", format)
      .Number("width", image.width)
      .Number("height", image.height)
      .String("pixel_format", PixelFormatName(image.pixel_format));
  return json;
}

std::string SvgJsonLine(const std::string& file, const TImageData& image, const TSvgSource& svg) {
  return ImageJson(file, "svg", image)
      .String("size_from",
              svg.SizeFrom() == TSvgSource::TSizeFrom::kViewBox ? "viewbox" : "width_height")
      .Bool("compressed", svg.Compressed())
      .Text();
}

std::string JsonLine(const std::string& file, const TImageData& image) {
  return ImageJson(file, "bmp", image)
      .Number("bits_per_pixel", image.file_bits_per_pixel)
      .Number("compression", image.compression)
      .Number("header_size", image.header_size)
      .Bool("top_down", image.top_down)
      .Number("colors_used", image.colors_used)
      .Text();
}

std::string PngJsonLine(const std::string& file, const TImageData& image, const TPngHeader& png) {
  return ImageJson(file, "png", image)
      .Number("bit_depth", png.bit_depth)
      .Number("color_type", png.color_type)
      .Bool("interlaced", png.interlaced)
      .Text();
}

// What the file holds, its pixels decoded as a load would decode them (so
// that a file a load refuses fails here too) but not kept.
std::string Line(const std::string& file, bool json) {
  const std::unique_ptr<TSource> source = OpenSource(file);
  const TImageData& image = source->Facts();
  if (auto* png = dynamic_cast<TPngSource*>(source.get())) {
    png->DecodeAll();
    return json ? PngJsonLine(file, image, png->Header())
                : PngHumanLine(file, image, png->Header());
  }
  if (auto* svg = dynamic_cast<TSvgSource*>(source.get())) {
    (void)svg->Prepare({});
    return json ? SvgJsonLine(file, image, *svg) : SvgHumanLine(file, image, *svg);
  }
  return json ? JsonLine(file, image) : HumanLine(file, image);
}

// The message in the language of the error lines, as a machine reads it:
// the "." of the display belongs to displays, and no blank ends it.
std::string JsonErrorLine(const std::string& file, const Exception& e, const TMessages& messages) {
  return TJsonObject()
      .String("file", file)
      .String("error", e.ClassName())
      .String("message", messages.PlainText(e))
      .Text();
}

}  // namespace

int RunInfo(const std::vector<std::string>& files, TInfoFormat format, const TMessages& messages,
            std::ostream& out, std::ostream& err) {
  const bool json = format == TInfoFormat::kJson;
  int status = 0;
  const auto report_failure = [&](const std::string& file, const Exception& e) {
    status = 1;
    if (json) {
      out << JsonErrorLine(file, e, messages) << '\n';
    } else {
      err << MessageLine({NamesItsFile(e) ? "" : file},
                         WithNameQuoted(messages.Text(e), ExpandFileName(file)))
          << '\n';
    }
  };
  for (const std::string& file : files) {
    std::string line;
    try {
      line = Line(file, json);
    } catch (const EAbort&) {
      throw;
    } catch (const Exception& e) {
      report_failure(file, e);
      continue;
    } catch (const std::bad_alloc&) {
      // Memory refused while the line is made fails this file as memory
      // refused while loading does.
      report_failure(file, EOSError(OSErrorMessage(ENOMEM), ENOMEM));
      continue;
    }
    out << line << '\n';
  }
  out.flush();
  if (!out) throw EWriteError(std::string(SWriteError));
  return status;
}

TInfoCommand::TInfoCommand(CLI::App& app)
    : command_(app.add_subcommand(
          "info", "Report what each BMP, PNG or SVG file holds, one line a file.")) {
  command_->add_flag("--json", json_, "One JSON object a line");
  command_->add_option("FILE", files_, "BMP, PNG or SVG files")->type_name("")->required();
}

int TInfoCommand::Run(TLanguage language) const {
  return RunInfo(files_, json_ ? TInfoFormat::kJson : TInfoFormat::kHuman,
                 TMessages(language, false), std::cout, std::cerr);
}

}  // namespace glyphstrip::cli
