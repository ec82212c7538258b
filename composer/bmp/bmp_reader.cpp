/*
 * Loads a whole BMP through a temporary TBmpSource, whose constructor checks the headers before
 * ReadImage fetches any pixels.
 */
#include "composer/bmp/bmp_reader.h"

#include <memory>
#include <new>

#include "composer/base/out_of_memory.h"
#include "composer/bmp/bmp_source.h"
#include "composer/io/source_file.h"

namespace glyphstrip {

std::shared_ptr<TImageData> ReadBmp(std::span<const std::uint8_t> file) try {
  return TBmpSource(std::make_unique<TMemoryBytes>(file)).ReadImage();
} catch (const std::bad_alloc&) {
  // Reached for a bad_alloc from opening the source as well as from reading pixels; other
  // exceptions pass through unchanged.
  RaiseOutOfMemory();
}

std::shared_ptr<TImageData> ReadBmpFile(const std::string& file_name) try {
  // The source lasts only for this statement; the returned image is held separately.
  return TBmpSource(std::make_unique<TSourceFile>(file_name)).ReadImage();
} catch (const std::bad_alloc&) {
  RaiseOutOfMemory();
}

}  // namespace glyphstrip
