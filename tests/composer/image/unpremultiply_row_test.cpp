// Both forms of the save's row un-premultiply give the formula's bytes for
// every (colour, alpha) pair, whatever the row length.
#include "composer/image/unpremultiply_row.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "composer/image/pixel_ops.h"
#include "testing/pixel_runs.h"

namespace glyphstrip {
namespace {

struct RowForm {
  std::string name;
  void (*run)(const std::uint8_t*, std::uint8_t*, std::size_t);
};

void PrintTo(const RowForm& form, std::ostream* os) {
  *os << form.name;
}

class UnpremultiplyRowTest : public ::testing::TestWithParam<RowForm> {};

TEST_P(UnpremultiplyRowTest, EveryPairGivesTheFormula) {
  const std::vector<std::uint8_t> in = testkit::EveryPairPixels();
  std::vector<std::uint8_t> out(in.size(), 0xAB);
  GetParam().run(in.data(), out.data(), in.size() / 4);
  for (std::size_t p = 0; p < in.size(); p += 4) {
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(out[p + k], Unpremultiply(in[p + k], in[p + 3]))
          << "c " << int{in[p + k]} << " a " << int{in[p + 3]};
    }
    ASSERT_EQ(out[p + 3], in[p + 3]);
  }
}

TEST_P(UnpremultiplyRowTest, ShortRowsWriteExactlyTheirPixels) {
  const std::vector<std::uint8_t> in = testkit::EveryPairPixels();
  for (std::size_t pixels = 0; pixels <= 17; ++pixels) {
    const std::size_t first = 3 * 256 + 5;  // unaligned, with alpha 3
    std::vector<std::uint8_t> out(pixels * 4 + 4, 0xAB);
    GetParam().run(in.data() + first * 4, out.data(), pixels);
    for (std::size_t p = 0; p < pixels * 4; p += 4) {
      const std::uint8_t* src = in.data() + first * 4 + p;
      for (int k = 0; k < 3; ++k) ASSERT_EQ(out[p + k], Unpremultiply(src[k], src[3]));
      ASSERT_EQ(out[p + 3], src[3]);
    }
    for (std::size_t p = pixels * 4; p < out.size(); ++p) {
      ASSERT_EQ(out[p], 0xAB) << pixels << " pixels wrote past the row";
    }
  }
}

// Opaque and clear blocks of eight take a short way; one pixel of another
// alpha anywhere in the block must send it the long way.
TEST_P(UnpremultiplyRowTest, OneOddPixelInAnOpaqueOrClearBlock) {
  const std::vector<std::uint8_t> in = testkit::OddPixelBlocks();
  std::vector<std::uint8_t> out(in.size(), 0xAB);
  GetParam().run(in.data(), out.data(), in.size() / 4);
  for (std::size_t p = 0; p < in.size(); p += 4) {
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(out[p + k], Unpremultiply(in[p + k], in[p + 3])) << "pixel " << p / 4;
    }
    ASSERT_EQ(out[p + 3], in[p + 3]);
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, UnpremultiplyRowTest,
                         ::testing::Values(RowForm{"dispatched", UnpremultiplyRow},
                                           RowForm{"portable", UnpremultiplyRowPortable}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace glyphstrip
