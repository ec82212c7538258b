#include "composer/image/image_data.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <sys/mman.h>

#include "composer/base/out_of_memory.h"
#include "composer/image/pixel_ops.h"

namespace glyphstrip {

namespace {

// A fault on a 2 MiB page clears it in one go; in 4 KiB pages the kernel's
// per-fault cost dominates the touching of a fresh large strip.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Below this an image is a few pages and calloc serves it from the heap.
constexpr std::size_t kOwnMappingBytes = std::size_t{4} << 20;

}  // namespace

void TPixelBuffer::Free::operator()(std::uint8_t* p) const noexcept {
  if (mapped != 0) {
    ::munmap(p, mapped);
  } else {
    std::free(p);
  }
}

void TPixelBuffer::Allocate(std::size_t size) {
  if (size < kOwnMappingBytes) {
    bytes_ = std::unique_ptr<std::uint8_t[], Free>(static_cast<std::uint8_t*>(std::calloc(size, 1)),
                                                   Free{0});
    if (!bytes_) RaiseOutOfMemory();
    return;
  }
  // Map one huge page more than needed and trim both ends, so the buffer
  // starts on a huge-page boundary; the kernel clears every page it faults.
  const std::size_t length = (size + kHugePage - 1) / kHugePage * kHugePage;
  void* raw = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (raw == MAP_FAILED) RaiseOutOfMemory();
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
  if (aligned > start) ::munmap(raw, aligned - start);
  const std::uintptr_t tail = start + length + kHugePage - (aligned + length);
  if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + length), tail);
  auto* p = reinterpret_cast<std::uint8_t*>(aligned);
  // Only advice: without transparent huge pages the mapping still works.
  ::madvise(p, length, MADV_HUGEPAGE);
  bytes_ = std::unique_ptr<std::uint8_t[], Free>(p, Free{length});
}

TPixelBuffer::TPixelBuffer(std::size_t size) : size_(size) {
  if (size != 0) Allocate(size);
}

TPixelBuffer::TPixelBuffer(const TPixelBuffer& other) : size_(other.size_) {
  if (size_ == 0) return;
  Allocate(size_);
  std::memcpy(bytes_.get(), other.bytes_.get(), size_);
}

TChannelMask TChannelMask::FromMask(std::uint32_t mask) {
  TChannelMask m;
  m.mask = mask;
  if (mask == 0) return m;
  m.shift = static_cast<std::uint8_t>(std::countr_zero(mask));
  m.bits = static_cast<std::uint8_t>(32 - std::countl_zero(mask) - m.shift);
  return m;
}

std::uint8_t TChannelMask::Extract(std::uint32_t pixel) const {
  if (bits == 0) return 0;
  const std::uint32_t v = (pixel & mask) >> shift;
  if (bits == 8) return static_cast<std::uint8_t>(v);
  const std::uint32_t m = bits >= 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << bits) - 1;
  return WidenChannel(v, m);
}

bool RowStride(std::int64_t width, std::uint32_t bits_per_pixel, std::size_t& stride) {
  if (width < 0 || bits_per_pixel == 0 || bits_per_pixel > 32) return false;
  // width < 2^31 and bpp ≤ 32 keep width × bpp + 31 below 2^37.
  if (width > std::numeric_limits<std::int32_t>::max()) return false;
  const std::uint64_t bits = static_cast<std::uint64_t>(width) * bits_per_pixel + 31;
  const std::uint64_t bytes = bits / 32 * 4;
  if (bytes > std::numeric_limits<std::size_t>::max()) return false;
  stride = static_cast<std::size_t>(bytes);
  return true;
}

TImageData TImageData::Describe(std::int32_t width, std::int32_t height,
                                std::uint16_t bits_per_pixel) {
  std::size_t stride = 0;
  if (width < 0 || height < 0 || !RowStride(width, bits_per_pixel, stride) ||
      (height != 0 && stride > kMaxImageBytes / static_cast<std::size_t>(height))) {
    RaiseOutOfMemory();
  }
  TImageData image;
  image.width = width;
  image.height = height;
  image.bits_per_pixel = bits_per_pixel;
  image.stride = stride;
  return image;
}

std::shared_ptr<TImageData> TImageData::Create(std::int32_t width, std::int32_t height,
                                               std::uint16_t bits_per_pixel) {
  auto image = std::make_shared<TImageData>(Describe(width, height, bits_per_pixel));
  image->pixels = TPixelBuffer(image->stride * static_cast<std::size_t>(height));
  return image;
}

std::shared_ptr<TImageData> TImageData::CreateDevice(std::int32_t width, std::int32_t height) {
  auto image = Create(width, height, 32);
  image->pixel_format = pfDevice;
  image->masks = {TChannelMask::FromMask(0x00FF0000), TChannelMask::FromMask(0x0000FF00),
                  TChannelMask::FromMask(0x000000FF)};
  return image;
}

}  // namespace glyphstrip
