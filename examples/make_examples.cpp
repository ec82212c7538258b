// Draws the four sample state images: a round face on a fully transparent
// background, 32-bit with straight alpha, one expression and colour a state.
// Only integer arithmetic, so every run and every build writes the same bytes.
//
//   make_examples OUTDIR
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "testing/bmp_builder.h"

namespace {

constexpr int kSize = 32;  // pixels a side
// Shapes are laid out in eighths of a pixel; each pixel is sampled on a 4 × 4
// grid of points at the centres of its 2 × 2 sub-squares, which gives the
// anti-aliased edges.
constexpr int kUnit = 8;
constexpr int kGrid = 4;
constexpr int kSamples = kGrid * kGrid;

struct TRgb {
  int r, g, b;
};

using TShape = std::function<bool(int x, int y)>;

struct TLayer {
  TShape shape;
  TRgb colour;
};

std::int64_t Square(std::int64_t v) {
  return v * v;
}

TShape Disc(int cx, int cy, int r) {
  return [=](int x, int y) { return Square(x - cx) + Square(y - cy) <= Square(r); };
}

TShape Ellipse(int cx, int cy, int rx, int ry) {
  return [=](int x, int y) {
    return Square(x - cx) * Square(ry) + Square(y - cy) * Square(rx) <= Square(rx) * Square(ry);
  };
}

TShape Ring(int cx, int cy, int inner, int outer) {
  return [=](int x, int y) {
    const std::int64_t d = Square(x - cx) + Square(y - cy);
    return d > Square(inner) && d <= Square(outer);
  };
}

// The part of a ring below (lower) or above (!lower) the line y = cut.
TShape Arc(int cx, int cy, int inner, int outer, int cut, bool lower) {
  const TShape ring = Ring(cx, cy, inner, outer);
  return [=](int x, int y) { return (lower ? y >= cut : y <= cut) && ring(x, y); };
}

// A horizontal bar with round ends.
TShape Bar(int x0, int x1, int cy, int half_thickness) {
  return [=](int x, int y) {
    const int nearest = x < x0 ? x0 : (x > x1 ? x1 : x);
    return Square(x - nearest) + Square(y - cy) <= Square(half_thickness);
  };
}

// Layers in drawing order: a later layer covers an earlier one.
glyphstrip::testkit::Bytes Render(const std::vector<TLayer>& layers) {
  return glyphstrip::testkit::Bmp32(kSize, kSize, [&](int px, int py) -> std::uint32_t {
    int covered = 0;
    int r = 0, g = 0, b = 0;
    for (int j = 0; j < kGrid; ++j) {
      for (int i = 0; i < kGrid; ++i) {
        const int x = px * kUnit + 1 + 2 * i;
        const int y = py * kUnit + 1 + 2 * j;
        const TLayer* top = nullptr;
        for (const TLayer& layer : layers) {
          if (layer.shape(x, y)) top = &layer;
        }
        if (top == nullptr) continue;
        ++covered;
        r += top->colour.r;
        g += top->colour.g;
        b += top->colour.b;
      }
    }
    if (covered == 0) return 0;  // fully transparent, colour black
    const auto average = [&](int sum) {
      return static_cast<std::uint32_t>((sum + covered / 2) / covered);
    };
    const auto alpha = static_cast<std::uint32_t>((covered * 255 + kSamples / 2) / kSamples);
    return alpha << 24 | average(r) << 16 | average(g) << 8 | average(b);
  });
}

constexpr int kCentre = kSize * kUnit / 2;
constexpr int kRadius = 116;  // 14.5 pixels: a transparent margin all round
constexpr int kOutline = 12;

// The face outline as two layers under the features.
void AddFace(std::vector<TLayer>& layers, int cx, int cy, TRgb fill, TRgb outline) {
  layers.push_back({Disc(cx, cy, kRadius), outline});
  layers.push_back({Disc(cx, cy, kRadius - kOutline), fill});
}

// Up: a bright smiling face lit from the top left.
glyphstrip::testkit::Bytes Up() {
  std::vector<TLayer> layers;
  AddFace(layers, kCentre, kCentre, {255, 204, 0}, {168, 112, 0});
  layers.push_back({Ellipse(kCentre - 36, kCentre - 40, 28, 20), {255, 236, 140}});
  layers.push_back({Ellipse(kCentre - 36, kCentre - 16, 12, 20), {64, 40, 0}});
  layers.push_back({Ellipse(kCentre + 36, kCentre - 16, 12, 20), {64, 40, 0}});
  layers.push_back({Arc(kCentre, kCentre + 4, 48, 62, kCentre + 20, true), {64, 40, 0}});
  return Render(layers);
}

// Disabled: grey, flat and expressionless.
glyphstrip::testkit::Bytes Disabled() {
  std::vector<TLayer> layers;
  AddFace(layers, kCentre, kCentre, {192, 192, 192}, {128, 128, 128});
  layers.push_back({Ellipse(kCentre - 36, kCentre - 16, 12, 20), {128, 128, 128}});
  layers.push_back({Ellipse(kCentre + 36, kCentre - 16, 12, 20), {128, 128, 128}});
  layers.push_back({Bar(kCentre - 40, kCentre + 40, kCentre + 44, 7), {128, 128, 128}});
  return Render(layers);
}

// Clicked: pushed one pixel right and down, lit from the bottom right as a
// pressed button is, surprised.
glyphstrip::testkit::Bytes Click() {
  const int c = kCentre + kUnit;
  std::vector<TLayer> layers;
  AddFace(layers, c, c, {255, 160, 0}, {168, 88, 0});
  layers.push_back({Ellipse(c + 36, c + 52, 28, 16), {255, 200, 96}});
  layers.push_back({Disc(c - 36, c - 20, 18), {64, 32, 0}});
  layers.push_back({Disc(c + 36, c - 20, 18), {64, 32, 0}});
  layers.push_back({Ring(c, c + 36, 12, 26), {64, 32, 0}});
  return Render(layers);
}

// Down: darker, eyes closed, content.
glyphstrip::testkit::Bytes Down() {
  std::vector<TLayer> layers;
  AddFace(layers, kCentre, kCentre, {204, 148, 0}, {120, 76, 0});
  layers.push_back({Arc(kCentre - 36, kCentre - 8, 16, 26, kCentre - 10, false), {48, 28, 0}});
  layers.push_back({Arc(kCentre + 36, kCentre - 8, 16, 26, kCentre - 10, false), {48, 28, 0}});
  layers.push_back({Arc(kCentre, kCentre + 4, 48, 62, kCentre + 20, true), {48, 28, 0}});
  return Render(layers);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_examples OUTDIR\n";
    return 2;
  }
  try {
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    glyphstrip::testkit::WriteFile((dir / "EMOTION_1_UP.bmp").string(), Up());
    glyphstrip::testkit::WriteFile((dir / "EMOTION_2_DISABLE.bmp").string(), Disabled());
    glyphstrip::testkit::WriteFile((dir / "EMOTION_3_CLICK.bmp").string(), Click());
    glyphstrip::testkit::WriteFile((dir / "EMOTION_4_DOWN.bmp").string(), Down());
  } catch (const std::exception& e) {
    std::cerr << "make_examples: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
