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
#include "composer/png/libpng_decoder.h"
#include "composer/png/png_chunk_gate.h"

namespace glyphstrip {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
static_assert(TOpenedSource::kHeadBytes >= kSignature.size());

[[noreturn]] void InvalidPng() {
  throw EInvalidGraphic(std::string(SInvalidBitmap));
}

bool ReadThroughGate(void* gate, std::uint8_t* into, std::size_t size) noexcept {
  return static_cast<TPngChunkGate*>(gate)->Read(into, size);
}

// libpng holds two of the file's rows beside the image while it decodes,
// each up to 8 bytes a pixel (16-bit RGBA), however few rows the image has:
// wider rows than this would take those two past 32 MiB, and a short image
// past the memory a source may cost (its decoded bytes and 64 MiB).
constexpr std::uint32_t kWidestRow = std::uint32_t{1} << 21;

// The 1 GiB rule at the image's 32-bit size, whatever it is composed as,
// and the decoder's rows within bounds.
bool FitsImageRule(void*, std::uint32_t width, std::uint32_t height) noexcept {
  if (width > kWidestRow) return false;
  try {
    (void)TImageData::Describe(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height),
                               32);
    return true;
  } catch (...) {
    return false;
  }
}

// The decoder's outcome as the system's exception; what the gate saw first
// decides, since the decoder only learns that reading stopped.
void RaiseFor(TLibpngDecoder::TOutcome outcome, const TPngChunkGate& gate) {
  using TOutcome = TLibpngDecoder::TOutcome;
  if (outcome == TOutcome::kDone) return;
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
  switch (outcome) {
    case TOutcome::kReadStopped:
      throw EReadError(std::string(SReadError));
    case TOutcome::kSizeRefused:
    case TOutcome::kNoMemory:
      RaiseOutOfMemory();
    case TOutcome::kDone:
    case TOutcome::kInvalid:
      break;
  }
  InvalidPng();
}

// The file's first bytes; fewer when it is shorter or cannot be read.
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

TPngImage Decode(TPngChunkGate& gate) {
  TLibpngDecoder decoder(ReadThroughGate, FitsImageRule, &gate);
  TPngImage result;
  TPngHeader& header = result.header;
  // Reads every chunk up to the first IDAT; the size check has passed.
  RaiseFor(decoder.ReadHeader(header), gate);

  const bool alpha = header.HasAlpha();
  const int channels = alpha ? 4 : 3;
  auto image = TImageData::Create(static_cast<std::int32_t>(header.width),
                                  static_cast<std::int32_t>(header.height),
                                  static_cast<std::uint16_t>(channels * 8));
  image->pixel_format = alpha ? pf32bit : pf24bit;
  image->masks = {TChannelMask::FromMask(0x00FF0000), TChannelMask::FromMask(0x0000FF00),
                  TChannelMask::FromMask(0x000000FF)};
  RaiseFor(decoder.ReadImage(image->pixels.data(), image->stride,
                             std::size_t{header.width} * static_cast<std::size_t>(channels)),
           gate);
  // The rest of the file up to IEND: a file cut short after its pixels is
  // still cut short.
  RaiseFor(decoder.ReadEnd(), gate);
  result.image = std::move(image);
  return result;
}

}  // namespace

bool IsPngSignature(std::span<const std::uint8_t> head) {
  return head.size() >= kSignature.size() &&
         std::equal(kSignature.begin(), kSignature.end(), head.begin());
}

bool IsPngFile(const std::string& file_name) {
  return IsPngSignature(TOpenedSource(file_name).Head());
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
  // By offset, not the file's position, which a descriptor shared with
  // another reader of the same file does not keep.
  off_t offset = 0;
  TPngChunkGate gate([fd, &offset](std::uint8_t* into, std::size_t size) -> std::ptrdiff_t {
    for (;;) {
      const ssize_t n = ::pread(fd, into, size, offset);
      if (n > 0) offset += n;
      if (n >= 0 || errno != EINTR) return n;
    }
  });
  return Decode(gate);
} catch (const std::bad_alloc&) {
  RaiseOutOfMemory();
}

}  // namespace glyphstrip
