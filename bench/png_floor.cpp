// The least a PNG composer can cost with the strip writer's library and
// level: decode the four PNG sources with libspng, copy each into its cell
// as it is (no scaling, no alpha arithmetic), and encode the strip with
// libspng at zlib level 6 (Pillow's settings: filtered strategy, memLevel 9,
// the filters none, sub, up and Paeth) on one thread; or, for an OUT not
// ending in .png, write the strip's 32-bit BMP bytes.
//
//   glyphstrip-png-floor OUT FILE...
#include <spng.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct TImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

bool Decode(const char* name, TImage& image) {
  std::FILE* f = std::fopen(name, "rb");
  if (f == nullptr) return false;
  spng_ctx* ctx = spng_ctx_new(0);
  spng_set_png_file(ctx, f);
  spng_ihdr ihdr{};
  std::size_t size = 0;
  bool ok =
      spng_get_ihdr(ctx, &ihdr) == 0 && spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0;
  if (ok) {
    image.width = ihdr.width;
    image.height = ihdr.height;
    image.rgba.resize(size);
    ok = spng_decode_image(ctx, image.rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) == 0;
  }
  spng_ctx_free(ctx);
  std::fclose(f);
  return ok;
}

void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(v >> (8 * k));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: glyphstrip-png-floor OUT FILE...\n", stderr);
    return 2;
  }
  const int n = argc - 2;
  TImage strip;
  std::uint32_t w = 0;
  for (int i = 0; i < n; ++i) {
    TImage source;
    if (!Decode(argv[2 + i], source)) return 1;
    if (i == 0) {
      w = source.width;
      strip.width = w * static_cast<std::uint32_t>(n);
      strip.height = source.height;
      strip.rgba.assign(std::size_t{strip.width} * strip.height * 4, 0);
    }
    const std::uint32_t cw = std::min(w, source.width);
    for (std::uint32_t y = 0; y < std::min(strip.height, source.height); ++y) {
      std::memcpy(&strip.rgba[(std::size_t{y} * strip.width + std::size_t{w} * i) * 4],
                  &source.rgba[std::size_t{y} * source.width * 4], std::size_t{cw} * 4);
    }
  }
  const std::string out = argv[1];
  std::FILE* f = std::fopen(out.c_str(), "wb");
  if (f == nullptr) return 1;
  bool ok = true;
  if (out.size() >= 4 && out.compare(out.size() - 4, 4, ".png") == 0) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_png_file(ctx, f);
    spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, 6);
    spng_set_option(ctx, SPNG_IMG_COMPRESSION_STRATEGY, Z_FILTERED);
    spng_set_option(ctx, SPNG_IMG_MEM_LEVEL, 9);
    spng_set_option(ctx, SPNG_FILTER_CHOICE,
                    SPNG_FILTER_CHOICE_NONE | SPNG_FILTER_CHOICE_SUB | SPNG_FILTER_CHOICE_UP |
                        SPNG_FILTER_CHOICE_PAETH);
    spng_ihdr ihdr{};
    ihdr.width = strip.width;
    ihdr.height = strip.height;
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(ctx, &ihdr);
    ok = spng_encode_image(ctx, strip.rgba.data(), strip.rgba.size(), SPNG_FMT_PNG,
                           SPNG_ENCODE_FINALIZE) == 0;
    spng_ctx_free(ctx);
  } else {
    const std::uint32_t image_bytes = strip.width * strip.height * 4;
    std::uint8_t header[54] = {'B', 'M'};
    Put32(header + 2, 54 + image_bytes);
    Put32(header + 10, 54);
    Put32(header + 14, 40);
    Put32(header + 18, strip.width);
    Put32(header + 22, strip.height);
    header[26] = 1;
    header[28] = 32;
    Put32(header + 34, image_bytes);
    ok = std::fwrite(header, 1, sizeof(header), f) == sizeof(header);
    for (std::uint32_t y = strip.height; ok && y-- > 0;) {
      ok = std::fwrite(&strip.rgba[std::size_t{y} * strip.width * 4], 1,
                       std::size_t{strip.width} * 4, f) == std::size_t{strip.width} * 4;
    }
  }
  return std::fclose(f) == 0 && ok ? 0 : 1;
}
