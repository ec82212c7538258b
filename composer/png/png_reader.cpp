/*
 * Opens a PNG from memory or from a named file as a TPngSource and takes its header and whole
 * image; the two readers differ only in the byte source they hand over.
 */
#include "composer/png/png_reader.h"

#include <exception>
#include <new>

#include "composer/base/out_of_memory.h"
#include "composer/io/source_file.h"

namespace glyphstrip {
namespace {

TPngImage Read(std::unique_ptr<const TSourceBytes> bytes) {
  TPngSource source(std::move(bytes));
  TPngImage png;
  // Copied out, since the header lives in the source, which ends with this call.
  png.header = source.Header();
  png.image = source.ReadImage();
  return png;
}

}  // namespace

bool IsPngFile(const std::string& file_name) {
  try {
    return IsPngSignature(TSourceFile(file_name).Head());
  } catch (const std::exception&) {
    return false;
  }
}

TPngImage ReadPng(std::span<const std::uint8_t> file) try {
  return Read(std::make_unique<TMemoryBytes>(file));
} catch (const std::bad_alloc&) {
  RaiseOutOfMemory();
}

TPngImage ReadPngFile(const std::string& file_name) try {
  return Read(std::make_unique<TSourceFile>(file_name));
} catch (const std::bad_alloc&) {
  RaiseOutOfMemory();
}

}  // namespace glyphstrip
