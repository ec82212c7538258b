#include "composer/png/libpng_decoder.h"

#include <png.h>

#include <new>

#include "composer/base/out_of_memory.h"

namespace glyphstrip {
namespace {

using TRecord = TLibpngDecoder::TRecord;

// libpng's memory comes from the program's allocator, so that it is refused
// where the program's own would be.
png_voidp Allocate(png_structp png, png_alloc_size_t size) noexcept {
  void* p = ::operator new(size, std::nothrow);
  if (p == nullptr) static_cast<TRecord*>(png_get_mem_ptr(png))->memory_refused = true;
  return p;
}

void Release(png_structp, png_voidp p) noexcept {
  ::operator delete(p);
}

[[noreturn]] void OnError(png_structp png, png_const_charp) noexcept {
  png_longjmp(png, 1);
}

// What libpng only warns about (a benign error such as data past the
// image's end, an ancillary chunk it ignores) does not stop the decoding.
void OnWarning(png_structp, png_const_charp) noexcept {}

void ReadData(png_structp png, png_bytep into, std::size_t size) noexcept {
  TRecord& record = *static_cast<TRecord*>(png_get_io_ptr(png));
  // libpng asks for the chunk after IHDR only once it has checked IHDR and
  // stored its fields.
  if (!record.size_checked && png_get_image_width(png, record.info) != 0) {
    record.size_checked = true;
    if (!record.size_check(record.context, png_get_image_width(png, record.info),
                           png_get_image_height(png, record.info))) {
      record.size_refused = true;
      png_error(png, "image too large");
    }
  }
  // After the last row of the last pass, libpng reads on only to finish the
  // zlib stream: its end, or whatever a file puts after the image, which
  // can inflate to gigabytes no row needs. The rows are in the caller's
  // buffer by then.
  if (record.rows_started && (record.interlaced ? png_get_current_pass_number(png) >= 7
                                                : png_get_current_row_number(png) >=
                                                      png_get_image_height(png, record.info))) {
    record.rows_done = true;
    png_error(png, "rows done");
  }
  if (!record.read(record.context, into, size)) {
    record.read_stopped = true;
    png_error(png, "read stopped");
  }
}

// A chunk libpng may allocate for: the chunk gate passes it only the chunks
// that make the pixels, the largest of them a palette of 768 bytes.
constexpr png_alloc_size_t kChunkMallocMax = png_alloc_size_t{1} << 20;
constexpr png_uint_32 kChunkCacheMax = 16;

bool Configure(png_structp png, TRecord* record) noexcept {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_read_fn(png, record, ReadData);
  // A bad CRC is a broken file, in any chunk.
  png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
  // Every size the format allows gets as far as the size check, which
  // applies the image rule before anything of that size is allocated.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_set_chunk_malloc_max(png, kChunkMallocMax);
  png_set_chunk_cache_max(png, kChunkCacheMax);
  png_set_benign_errors(png, 1);
  return true;
}

// Whether a grey or RGB image's tRNS names a sample value its bit depth
// cannot hold.
bool KeyOutOfRange(png_structp png, png_infop info) {
  png_color_16p key = nullptr;
  if (png_get_tRNS(png, info, nullptr, nullptr, &key) == 0 || key == nullptr) return false;
  const int depth = png_get_bit_depth(png, info);
  if (depth == 16) return false;
  const unsigned most = (1u << depth) - 1;
  switch (png_get_color_type(png, info)) {
    case PNG_COLOR_TYPE_GRAY:
      return key->gray > most;
    case PNG_COLOR_TYPE_RGB:
      return key->red > most || key->green > most || key->blue > most;
    default:
      return false;
  }
}

}  // namespace

TLibpngDecoder::TLibpngDecoder(TReadFunction read, TSizeCheck size_check, void* context) {
  record_.read = read;
  record_.size_check = size_check;
  record_.context = context;
  png_ = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &record_, OnError, OnWarning, &record_,
                                  Allocate, Release);
  if (png_ == nullptr) RaiseOutOfMemory();
  info_ = png_create_info_struct(png_);
  record_.info = info_;
  // libpng refuses none of Configure's settings: what fails here is memory.
  if (info_ == nullptr || !Configure(png_, &record_)) {
    png_destroy_read_struct(&png_, info_ != nullptr ? &info_ : nullptr, nullptr);
    RaiseOutOfMemory();
  }
}

TLibpngDecoder::~TLibpngDecoder() {
  png_destroy_read_struct(&png_, &info_, nullptr);
}

TLibpngDecoder::TOutcome TLibpngDecoder::Failure() const noexcept {
  if (record_.read_stopped) return TOutcome::kReadStopped;
  if (record_.size_refused) return TOutcome::kSizeRefused;
  if (record_.memory_refused) return TOutcome::kNoMemory;
  return TOutcome::kInvalid;
}

TLibpngDecoder::TOutcome TLibpngDecoder::ReadHeader(TPngHeader& header) noexcept {
  png_structp png = png_;
  png_infop info = info_;
  if (setjmp(png_jmpbuf(png)) != 0) return Failure();
  png_read_info(png, info);
  header.width = png_get_image_width(png, info);
  header.height = png_get_image_height(png, info);
  header.bit_depth = png_get_bit_depth(png, info);
  header.color_type = png_get_color_type(png, info);
  header.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  header.has_transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  return TOutcome::kDone;
}

TLibpngDecoder::TOutcome TLibpngDecoder::StartRows(std::size_t row_bytes, int& passes) noexcept {
  png_structp png = png_;
  png_infop info = info_;
  if (setjmp(png_jmpbuf(png)) != 0) return Failure();
  // Palettes, low depths and tRNS expand to 8-bit samples (tRNS to an alpha
  // channel); 16-bit samples keep their high byte; grey becomes R = G = B.
  // No gamma or colour chunk is applied, since none is asked for. A colour
  // key outside the samples' range matches no pixel, where libpng would
  // match its low bits: the image is then opaque.
  if (KeyOutOfRange(png, info)) {
    png_set_expand_gray_1_2_4_to_8(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  } else {
    png_set_expand(png);
  }
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // The rows are the caller's: libpng writes exactly row_bytes into each.
  if (png_get_rowbytes(png, info) != row_bytes) return TOutcome::kInvalid;
  record_.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  record_.rows_started = true;
  return TOutcome::kDone;
}

TLibpngDecoder::TOutcome TLibpngDecoder::ReadRows(std::uint8_t* rows, std::size_t stride,
                                                  std::uint32_t count) noexcept {
  png_structp png = png_;
  // Stopped after the last row: every row asked for is in.
  if (setjmp(png_jmpbuf(png)) != 0) return record_.rows_done ? TOutcome::kDone : Failure();
  for (std::uint32_t y = 0; y < count; ++y)
    png_read_row(png, rows + std::size_t{y} * stride, nullptr);
  return TOutcome::kDone;
}

}  // namespace glyphstrip
