// Writes the folder tree bench/tree_compare.sh times `tree` on: COUNT glyph
// sets of four S × S sources of one KIND, a hundred sets to a group folder
// (DIR/g00/s0000 … ), drawn by the project's own BMP builder.
//
//   glyphstrip-bench-tree DIR COUNT S KIND     KIND: alpha32 or rgb24
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "testing/source_images.h"

namespace {

using namespace glyphstrip::testkit;

// Source `role` of set `set`: the benchmark images' colours, every role at
// the cell's size, shifted by the set so that no two sets are alike.
Bytes Source(const std::string& kind, std::int32_t s, int set, int role) {
  const auto rgb = [=](int x, int y) {
    return SourceRgb((x + set) % s, y, s, s, role) ^ static_cast<std::uint32_t>(set & 0xFF);
  };
  if (kind == "rgb24") return Bmp24(s, s, rgb);
  return Bmp32(s, s, [=](int x, int y) { return SourceAlpha(x, y, s, s) << 24 | rgb(x, y); });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: glyphstrip-bench-tree DIR COUNT S KIND\n";
    return 2;
  }
  const std::filesystem::path root = argv[1];
  const int count = std::atoi(argv[2]);
  const int s = std::atoi(argv[3]);
  const std::string kind = argv[4];
  if (count <= 0 || s <= 0 || (kind != "alpha32" && kind != "rgb24")) {
    std::cerr << "glyphstrip-bench-tree: bad count, size or kind\n";
    return 2;
  }
  try {
    for (int set = 0; set < count; ++set) {
      char name[32];
      std::snprintf(name, sizeof name, "g%02d/s%04d", set / 100, set);
      const std::filesystem::path folder = root / name;
      std::filesystem::create_directories(folder);
      for (int role = 0; role < 4; ++role) {
        WriteFile((folder / kBenchSourceNames[static_cast<std::size_t>(role)]).string(),
                  Source(kind, s, set, role));
      }
    }
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  return 0;
}
