// The least a PNG composer can cost with the product's libraries and level:
// decode the four PNG sources with libpng, copy each into its cell as it is
// (no scaling, no alpha arithmetic), and encode the strip with libpng over
// zlib at level 6 (Pillow's settings: filtered strategy, memLevel 9, the
// filters none, sub, up and Paeth) on one thread; or, for an OUT not ending
// in .png, write the strip's 32-bit BMP bytes.
//
//   glyphstrip-png-floor OUT FILE...
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each source goes through Decode into an RGBA TImage of its own; main copies its rows into one
// strip held in memory and writes that out once the last source is in. The first source fixes the
// cell width and the strip's height, so nothing can be allocated before it is decoded. ReadHeader,
// ReadPixels and Write each set their own jump target for libpng's errors and turn a jump into
// false, which leaves Decode and Encode to free the libpng structures.
struct TImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

// Only plain data lives in libpng's frames, which it leaves by longjmp.
bool ReadHeader(png_structp png, png_infop info, int& passes) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  // Fills in an alpha byte of 255 where the image has none, so with the expansions above each
  // pixel takes the four bytes that ReadPixels steps by.
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  // Must come before png_read_update_info; gives 7 passes for an interlaced image and 1 for any
  // other.
  passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return true;
}

bool ReadPixels(png_structp png, std::uint8_t* rgba, png_uint_32 width, png_uint_32 height,
                int passes) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  // The passes of an interlaced image go over the same rows, each adding pixels, so the buffer
  // must keep what earlier passes left.
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(png, rgba + std::size_t{y} * width * 4, nullptr);
    }
  }
  png_read_end(png, nullptr);
  return true;
}

bool Decode(const char* name, TImage& image) {
  std::FILE* f = std::fopen(name, "rb");
  if (f == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  int passes = 1;
  bool ok = info != nullptr;
  if (ok) {
    png_init_io(png, f);
    ok = ReadHeader(png, info, passes);
  }
  if (ok) {
    image.width = png_get_image_width(png, info);
    image.height = png_get_image_height(png, info);
    image.rgba.resize(std::size_t{image.width} * image.height * 4);
    ok = ReadPixels(png, image.rgba.data(), image.width, image.height, passes);
  }
  // Success and failure both come through here, also when one of the create calls gave null.
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return ok;
}

bool Write(png_structp png, png_infop info, std::FILE* f, const TImage& strip) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_init_io(png, f);
  png_set_compression_level(png, 6);
  png_set_compression_strategy(png, Z_FILTERED);
  png_set_compression_mem_level(png, 9);
  png_set_filter(png, PNG_FILTER_TYPE_BASE,
                 PNG_FILTER_NONE | PNG_FILTER_SUB | PNG_FILTER_UP | PNG_FILTER_PAETH);
  png_set_IHDR(png, info, strip.width, strip.height, 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  const std::size_t row_bytes = std::size_t{strip.width} * 4;
  for (std::uint32_t y = 0; y < strip.height; ++y) {
    png_write_row(png, strip.rgba.data() + y * row_bytes);
  }
  png_write_end(png, nullptr);
  return true;
}

bool Encode(std::FILE* f, const TImage& strip) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  const bool ok = info != nullptr && Write(png, info, f, strip);
  png_destroy_write_struct(&png, &info);
  return ok;
}

// Stores v low byte first, as BMP fields are: 0x1234 becomes 34 12 00 00.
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
    // A wider source is cropped to the cell and a narrower one leaves the rest zero: with w = 32,
    // a 16-pixel third source fills columns 64 to 79, and 80 to 95 stay transparent.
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
  // The length test comes first because size() - 4 would wrap for a shorter name and compare would
  // throw. The match is case-sensitive, so ".PNG" takes the BMP branch.
  if (out.size() >= 4 && out.compare(out.size() - 4, 4, ".png") == 0) {
    ok = Encode(f, strip);
  } else {
    const std::uint32_t image_bytes = strip.width * strip.height * 4;
    // The bytes not set below stay zero. A strip of 128 × 32 has 16384 image bytes and a file size
    // of 16438.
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
    // A positive height in the header means the bottom row comes first. The test precedes the
    // decrement, so the unsigned y runs from height - 1 down to 0.
    for (std::uint32_t y = strip.height; ok && y-- > 0;) {
      ok = std::fwrite(&strip.rgba[std::size_t{y} * strip.width * 4], 1,
                       std::size_t{strip.width} * 4, f) == std::size_t{strip.width} * 4;
    }
  }
  // fclose stands first so that the file is closed even after a failed write, and an error in
  // flushing the last bytes also gives exit code 1.
  return std::fclose(f) == 0 && ok ? 0 : 1;
}
