// Writes the four state images that bench/compare.sh composes, drawn by the
// project's own BMP builder.
//
//   glyphstrip-bench-sources DIR S KIND     KIND: alpha32, rgb24, pal8, rle8, png
//
// png: the alpha32 images as 8-bit RGBA PNG files, EMOTION_*.png, written by
// the strip writer with their straight alpha.
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "composer/bmp/bmp_reader.h"
#include "composer/png/png_writer.h"
#include "testing/source_images.h"

int main(int argc, char** argv) {
  namespace testkit = glyphstrip::testkit;
  if (argc != 4) {
    std::cerr << "usage: glyphstrip-bench-sources DIR S KIND\n";
    return 2;
  }
  const std::string directory = argv[1];
  const int s = std::atoi(argv[2]);
  const std::string kind_name = argv[3];
  if (kind_name == "png" && s > 0) {
    try {
      for (int role = 0; role < 4; ++role) {
        std::string name = testkit::kBenchSourceNames[static_cast<std::size_t>(role)];
        name.replace(name.size() - 4, 4, ".png");
        const auto image =
            glyphstrip::ReadBmp(testkit::SourceFile(testkit::TSourceKind::kAlpha32, s, role));
        glyphstrip::SavePngFile(*image, glyphstrip::afIgnored, directory + "/" + name);
      }
    } catch (const std::exception& e) {
      std::cerr << e.what() << '\n';
      return 1;
    }
    return 0;
  }
  for (const testkit::TSourceKind kind :
       {testkit::TSourceKind::kAlpha32, testkit::TSourceKind::kRgb24,
        testkit::TSourceKind::kPalette8, testkit::TSourceKind::kRle8}) {
    if (kind_name != testkit::KindName(kind)) continue;
    if (s <= 0) break;
    try {
      testkit::WriteSources(directory, s, {kind, kind, kind, kind});
    } catch (const std::exception& e) {
      std::cerr << e.what() << '\n';
      return 1;
    }
    return 0;
  }
  std::cerr << "glyphstrip-bench-sources: bad size or kind\n";
  return 2;
}
