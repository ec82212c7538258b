/*
 * Picks a reader by content, testing for PNG, then SVG, and falling back to BMP; the file-name
 * form wraps the file and joins the same path.
 */
#include "composer/compose/open_source.h"

#include <utility>

#include "composer/bmp/bmp_source.h"
#include "composer/io/source_file.h"
#include "composer/png/png_source.h"
#include "composer/svg/svg_document.h"
#include "composer/svg/svg_source.h"

namespace glyphstrip {

std::unique_ptr<TSource> OpenSource(std::unique_ptr<const TSourceBytes> bytes, int density) {
  // The tests only borrow the bytes; ownership moves to the reader once chosen.
  if (IsPngSignature(bytes->Head())) return std::make_unique<TPngSource>(std::move(bytes));
  if (IsSvgDocument(*bytes)) return std::make_unique<TSvgSource>(std::move(bytes), density);
  return std::make_unique<TBmpSource>(std::move(bytes));
}

std::unique_ptr<TSource> OpenSource(const std::string& file_name, int density) {
  return OpenSource(std::make_unique<TSourceFile>(file_name), density);
}

}  // namespace glyphstrip
