// SVG sources: told by their content, sized by their own width and height
// (else their viewBox) times the density, refused with the system's
// failures before anything is drawn, and drawn at the size asked for.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "composer/base/errors.h"
#include "composer/compose/open_source.h"
#include "composer/io/source_bytes.h"
#include "composer/svg/svg_document.h"
#include "composer/svg/svg_source.h"
#include "testing/svg_builder.h"

namespace glyphstrip {
namespace {

using testkit::Bytes;
using testkit::SvgBytes;
using TSizeFrom = TSvgSource::TSizeFrom;

std::unique_ptr<TSource> Open(const Bytes& bytes, int density = 1) {
  return OpenSource(std::make_unique<TMemoryBytes>(bytes), density);
}

struct TSizeCase {
  const char* name;
  std::string attributes;
  int density;
  int width;
  int height;
  TSizeFrom from;
};

TEST(SvgSourceTest, OwnSizeTimesDensity) {
  const TSizeCase cases[] = {
      {"pixels", "width='32' height='24'", 1, 32, 24, TSizeFrom::kWidthAndHeight},
      {"px units", "width='32px' height='24px'", 1, 32, 24, TSizeFrom::kWidthAndHeight},
      {"width and height over viewBox", "width='16' height='16' viewBox='0 0 64 32'", 1, 16, 16,
       TSizeFrom::kWidthAndHeight},
      {"physical units at 96 to the inch", "width='0.5in' height='12pt'", 1, 48, 16,
       TSizeFrom::kWidthAndHeight},
      {"millimetres that convert to a whole number and a hair", "width='25.4mm' height='2.54cm'", 1,
       96, 96, TSizeFrom::kWidthAndHeight},
      {"a fraction rounds up", "width='10.25' height='3.5'", 1, 11, 4, TSizeFrom::kWidthAndHeight},
      {"viewBox alone", "viewBox='5 7 40 30'", 1, 40, 30, TSizeFrom::kViewBox},
      {"percentages take the viewBox", "width='100%' height='50%' viewBox='0 0 20 10'", 1, 20, 10,
       TSizeFrom::kViewBox},
      {"one length alone takes the viewBox", "width='64' viewBox='0 0 20 10'", 1, 20, 10,
       TSizeFrom::kViewBox},
      {"density 2", "width='32' height='24'", 2, 64, 48, TSizeFrom::kWidthAndHeight},
      {"density 3 of a viewBox", "viewBox='0 0 10 7'", 3, 30, 21, TSizeFrom::kViewBox},
      {"density after the fraction", "width='10.25' height='3.5'", 2, 21, 7,
       TSizeFrom::kWidthAndHeight},
  };
  for (const TSizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto source = Open(SvgBytes(c.attributes), c.density);
    ASSERT_EQ(source->Kind(), TSourceKind::kSvg);
    const TImageData& facts = source->Facts();
    EXPECT_EQ(facts.width, c.width);
    EXPECT_EQ(facts.height, c.height);
    EXPECT_EQ(facts.bits_per_pixel, 32);
    EXPECT_EQ(facts.pixel_format, pf32bit);
    EXPECT_EQ(static_cast<const TSvgSource&>(*source).SizeFrom(), c.from);
  }
}

TEST(SvgSourceTest, ToldByContentNeverByName) {
  const Bytes plain = SvgBytes("width='3' height='2'");
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"plain", plain},
      {"gzip-compressed", testkit::Gzip(plain)},
      {"after a long prolog", testkit::TextBytes("<?xml version='1.0' encoding='UTF-8'?>\n<!-- " +
                                                 std::string(200000, 'x') + " -->" +
                                                 testkit::SvgText("width='3' height='2'"))},
      {"with a byte-order mark",
       testkit::TextBytes("\xEF\xBB\xBF" + testkit::SvgText("width='3' height='2'"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto source = Open(c.bytes);
    EXPECT_EQ(source->Kind(), TSourceKind::kSvg);
    EXPECT_EQ(source->Facts().width, 3);
    EXPECT_EQ(static_cast<const TSvgSource&>(*source).Compressed(),
              std::string(c.name) == "gzip-compressed");
  }
  // XML of another root, and gzip of something else, are no SVG: the BMP
  // reader has its say.
  for (const Bytes& other : {testkit::TextBytes("<?xml version='1.0'?><html/>"),
                             testkit::Gzip(testkit::TextBytes("<html/>")),
                             testkit::Gzip(testkit::TextBytes("BM not really"))}) {
    TMemoryBytes bytes(other);
    EXPECT_FALSE(IsSvgDocument(bytes));
    EXPECT_THROW(Open(other), EInvalidGraphic);
  }
}

// What ends opening a document, and how.
struct TRefusalCase {
  const char* name;
  Bytes bytes;
  const char* failure;
  int density = 1;
};

void ExpectRefused(const TRefusalCase& c) {
  SCOPED_TRACE(c.name);
  try {
    (void)Open(c.bytes, c.density);
    ADD_FAILURE() << "opened";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.ClassName(), c.failure);
    if (std::strcmp(c.failure, "EOSError") == 0) {
      EXPECT_EQ(static_cast<const EOSError&>(e).ErrorCode(), ENOMEM);
    }
  }
}

TEST(SvgSourceTest, RefusalsBeforeAnythingIsDrawn) {
  const Bytes plain = SvgBytes("width='4' height='4'", testkit::SvgRect(0, 0, 4, 4, 0xFF0000));
  Bytes cut = testkit::Gzip(plain);
  cut.resize(cut.size() - 6);
  Bytes corrupt = testkit::Gzip(plain);
  corrupt[corrupt.size() - 5] ^= 0xFF;  // the CRC-32 of the text
  Bytes followed = testkit::Gzip(plain);
  followed.push_back(0);
  std::string many;
  for (std::uint64_t i = 0; i < kMaxSvgElements; ++i) many += "<g/>";
  const TRefusalCase cases[] = {
      {"not well-formed", testkit::TextBytes("<svg xmlns='http://www.w3.org/2000/svg'><g></svg>"),
       "EInvalidGraphic"},
      {"no size at all", SvgBytes(""), "EInvalidGraphic"},
      {"percentages and no viewBox", SvgBytes("width='100%' height='100%'"), "EInvalidGraphic"},
      {"a width of zero", SvgBytes("width='0' height='4'"), "EInvalidGraphic"},
      {"a viewBox of no height", SvgBytes("viewBox='0 0 4 0'"), "EInvalidGraphic"},
      {"under a pixel", SvgBytes("width='0.0001' height='4'"), "EInvalidGraphic"},
      {"a gzip stream cut short", cut, "EReadError"},
      {"a corrupt gzip stream", corrupt, "EInvalidGraphic"},
      {"bytes after the gzip stream", followed, "EInvalidGraphic"},
      {"past the 1 GiB rule", SvgBytes("width='16385' height='16384'"), "EOSError"},
      {"past the 1 GiB rule at its density", SvgBytes("width='8193' height='8192'"), "EOSError", 2},
      {"beyond any image", SvgBytes("width='1e30' height='1'"), "EOSError"},
      {"too many elements", SvgBytes("width='4' height='4'", many), "EOSError"},
      {"too much text",
       SvgBytes("width='4' height='4'",
                "<text>" + std::string(kMaxSvgTextCharacters / 2, 'a') + "</text><text>" +
                    std::string(kMaxSvgTextCharacters / 2 + 1, 'b') + "</text>"),
       "EOSError"},
      {"too many rules",
       SvgBytes("width='4' height='4'", "<style>" + std::string(kMaxSvgStyleCharacters, ' ') +
                                            "g{}" + std::string(kMaxSvgStyleCharacters - 2, '*') +
                                            "</style>"),
       "EOSError"},
      {"too long", SvgBytes("width='4' height='4'", std::string(kMaxSvgDocumentBytes, ' ')),
       "EOSError"},
      {"too long once inflated",
       testkit::Gzip(SvgBytes("width='4' height='4'", std::string(kMaxSvgDocumentBytes, ' '))),
       "EOSError"},
  };
  for (const TRefusalCase& c : cases) ExpectRefused(c);
  // 16384² × 4 bytes is 1 GiB exactly, as 8192² is at density 2: allowed.
  EXPECT_EQ(Open(SvgBytes("width='16384' height='16384'"))->Facts().width, 16384);
  EXPECT_EQ(Open(SvgBytes("width='8192' height='8192'"), 2)->Facts().width, 16384);
}

// Within every bound on its text, a document can still ask for work
// without end: each element drawn through a filter costs a pass over the
// whole canvas (about 0.3 s at 2048 x 2048 for a blur), so 2,000 of them, in
// 100 KB, would take some ten minutes to draw. Such a document is refused
// as the others past the bounds are, before anything is drawn.
TEST(SvgSourceTest, FilterWorkPastTheBoundsIsRefused) {
  std::string body = "<filter id='f'><feGaussianBlur stdDeviation='100000'/></filter>";
  for (int i = 0; i < 2000; ++i) body += "<rect filter='url(#f)' width='2048' height='2048'/>";
  const Bytes bytes = SvgBytes("width='2048' height='2048'", body);
  ASSERT_LT(bytes.size(), kMaxSvgDocumentBytes);
  ExpectRefused({"blurred 2,000 times over", bytes, "EOSError"});
  // One blurred element, in a marker drawn at each of a path's 3,000
  // vertices.
  std::string path = "M0 0";
  for (int i = 0; i < 3000; ++i) path += " L" + std::to_string(i % 2000) + " 9";
  ExpectRefused({"blurred at every vertex",
                 SvgBytes("width='2048' height='2048'",
                          "<filter id='f'><feGaussianBlur stdDeviation='100000'/></filter>"
                          "<marker id='m' markerWidth='2048' markerHeight='2048'>"
                          "<rect filter='url(#f)' width='2048' height='2048'/></marker>"
                          "<path marker-mid='url(#m)' stroke='black' d='" +
                              path + "'/>"),
                 "EOSError"});
}

// Filter work is weighed at the size a document is drawn: a small one opens,
// and is refused when it is to be drawn into a large cell.
TEST(SvgSourceTest, FilterWorkIsWeighedAtTheSizeDrawn) {
  std::string body = "<filter id='f'><feGaussianBlur stdDeviation='2'/></filter>";
  for (int i = 0; i < 100; ++i) body += "<rect filter='url(#f)' width='32' height='32'/>";
  TSvgSource source(std::make_unique<TMemoryBytes>(SvgBytes("width='32' height='32'", body)), 1);
  EXPECT_EQ(source.Render(64, 64)->width, 64);
  try {
    source.Render(1024, 1024);
    ADD_FAILURE() << "drawn";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode(), ENOMEM);
  }
}

}  // namespace
}  // namespace glyphstrip
