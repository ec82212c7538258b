#include "composer/png/png_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "composer/base/errors.h"
#include "composer/base/out_of_memory.h"
#include "composer/base/string_table.h"
#include "composer/io/source_file.h"
#include "composer/png/png_chunk_gate.h"
#include "composer/png/spng_library.h"

namespace glyphstrip {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

[[noreturn]] void InvalidPng() {
  throw EInvalidGraphic(std::string(SInvalidBitmap));
}

struct TSpngContextFree {
  void operator()(spng_ctx* ctx) const noexcept { Spng().ctx_free(ctx); }
};
using TSpngContext = std::unique_ptr<spng_ctx, TSpngContextFree>;

int ReadThroughGate(spng_ctx*, void* user, void* dest, std::size_t length) {
  auto* gate = static_cast<TPngChunkGate*>(user);
  if (gate->Read(static_cast<std::uint8_t*>(dest), length)) return 0;
  return gate->Fault() == TPngChunkGate::TFault::kEnded ? SPNG_IO_EOF : SPNG_IO_ERROR;
}

// The decoder's error as the system's exception; what the gate saw first
// decides, since the decoder only learns that reading stopped.
[[noreturn]] void Raise(int error, const TPngChunkGate& gate) {
  switch (gate.Fault()) {
    case TPngChunkGate::TFault::kEnded:
    case TPngChunkGate::TFault::kReadFailed:
      throw EReadError(std::string(SReadError));
    case TPngChunkGate::TFault::kBadChunk:
    case TPngChunkGate::TFault::kBadCrc:
      InvalidPng();
    case TPngChunkGate::TFault::kNone:
      break;
  }
  if (error == SPNG_IO_EOF || error == SPNG_EOF) throw EReadError(std::string(SReadError));
  if (error == SPNG_EMEM) RaiseOutOfMemory();
  InvalidPng();
}

// The file's first bytes, read without moving its position; fewer when it
// is shorter or cannot be read.
std::size_t ReadHead(int fd, std::array<std::uint8_t, 8>& head) {
  std::size_t got = 0;
  while (got < head.size()) {
    const ssize_t n = ::pread(fd, head.data() + got, head.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

void SwapRedBlue(std::uint8_t* row, std::uint32_t width, int channels) {
  for (std::uint32_t x = 0; x < width; ++x, row += channels) std::swap(row[0], row[2]);
}

TPngImage Decode(TPngChunkGate& gate) {
  const TSpngLibrary& spng = Spng();
  TSpngContext ctx(spng.ctx_new(0));
  if (!ctx) RaiseOutOfMemory();
  spng_ctx* c = ctx.get();
  // A bad CRC is a broken file, in any chunk.
  spng.set_crc_action(c, SPNG_CRC_ERROR, SPNG_CRC_ERROR);
  // Only the chunks the gate lets through are stored; these bound them anyway.
  constexpr std::size_t kChunkLimit = std::size_t{1} << 20;
  spng.set_chunk_limits(c, kChunkLimit, kChunkLimit);
  if (int e = spng.set_png_stream(c, ReadThroughGate, &gate); e != 0) Raise(e, gate);

  spng_ihdr ihdr{};
  if (int e = spng.get_ihdr(c, &ihdr); e != 0) Raise(e, gate);
  // The decoder holds widths and heights below 2^31. The image is refused by
  // the 1 GiB rule at its 32-bit size before anything more is read.
  const auto width = static_cast<std::int32_t>(ihdr.width);
  const auto height = static_cast<std::int32_t>(ihdr.height);
  (void)TImageData::Describe(width, height, 32);

  TPngImage result;
  TPngHeader& header = result.header;
  header.width = ihdr.width;
  header.height = ihdr.height;
  header.bit_depth = ihdr.bit_depth;
  header.color_type = ihdr.color_type;
  header.interlaced = ihdr.interlace_method != 0;
  // Reads every chunk up to the first IDAT.
  spng_trns trns{};
  const int trns_error = spng.get_trns(c, &trns);
  if (trns_error == 0) {
    header.has_transparency = true;
  } else if (trns_error != SPNG_ECHUNKAVAIL) {
    Raise(trns_error, gate);
  }

  const bool alpha = header.HasAlpha();
  const int channels = alpha ? 4 : 3;
  auto image = TImageData::Create(width, height, static_cast<std::uint16_t>(channels * 8));
  image->pixel_format = alpha ? pf32bit : pf24bit;
  image->masks = {TChannelMask::FromMask(0x00FF0000), TChannelMask::FromMask(0x0000FF00),
                  TChannelMask::FromMask(0x000000FF)};

  const int format = alpha ? SPNG_FMT_RGBA8 : SPNG_FMT_RGB8;
  const int flags = SPNG_DECODE_PROGRESSIVE | (alpha ? SPNG_DECODE_TRNS : 0);
  if (int e = spng.decode_image(c, nullptr, 0, format, flags); e != 0) Raise(e, gate);
  for (;;) {
    spng_row_info row_info{};
    // The end shows either here or from the row that completes the image: an
    // interlaced image whose last pass is not the seventh ends here.
    int e = spng.get_row_info(c, &row_info);
    if (e == SPNG_EOI) break;
    if (e != 0) Raise(e, gate);
    std::uint8_t* row = image->Row(static_cast<std::int32_t>(row_info.row_num));
    e = spng.decode_row(c, row, image->stride);
    if (e != 0 && e != SPNG_EOI) Raise(e, gate);
    // An interlaced row is complete only after the last pass.
    if (!header.interlaced) SwapRedBlue(row, ihdr.width, channels);
    if (e == SPNG_EOI) break;
  }
  if (header.interlaced) {
    for (std::int32_t y = 0; y < height; ++y) SwapRedBlue(image->Row(y), ihdr.width, channels);
  }
  // The rest of the file up to IEND: a file cut short after its pixels is
  // still cut short.
  if (int e = spng.decode_chunks(c); e != 0) Raise(e, gate);
  result.image = std::move(image);
  return result;
}

}  // namespace

bool IsPngSignature(std::span<const std::uint8_t> head) {
  return head.size() >= kSignature.size() &&
         std::equal(kSignature.begin(), kSignature.end(), head.begin());
}

bool IsPngFile(const std::string& file_name) {
  const int fd = ::open(file_name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  std::array<std::uint8_t, kSignature.size()> head{};
  const std::size_t got = ReadHead(fd, head);
  ::close(fd);
  return IsPngSignature(std::span(head.data(), got));
}

TPngImage ReadPng(std::span<const std::uint8_t> file) try {
  if (!IsPngSignature(file)) InvalidPng();
  std::size_t pos = 0;
  TPngChunkGate gate([file, &pos](std::uint8_t* into, std::size_t size) -> std::ptrdiff_t {
    const std::size_t n = std::min(size, file.size() - pos);
    std::memcpy(into, file.data() + pos, n);
    pos += n;
    return static_cast<std::ptrdiff_t>(n);
  });
  return Decode(gate);
} catch (const std::bad_alloc&) {
  RaiseOutOfMemory();
}

TPngImage ReadPngFile(const std::string& file_name) try {
  const TSourceFile file(file_name);
  const int fd = file.Descriptor();
  // As for a file in memory: no signature, no PNG, however short the file.
  std::array<std::uint8_t, kSignature.size()> head{};
  if (!IsPngSignature(std::span(head.data(), ReadHead(fd, head)))) InvalidPng();
  TPngChunkGate gate([fd](std::uint8_t* into, std::size_t size) -> std::ptrdiff_t {
    for (;;) {
      const ssize_t n = ::read(fd, into, size);
      if (n >= 0 || errno != EINTR) return n;
    }
  });
  return Decode(gate);
} catch (const std::bad_alloc&) {
  RaiseOutOfMemory();
}

}  // namespace glyphstrip
