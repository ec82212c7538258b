// Both forms of the cell copy's run premultiply give PremultiplyBgra's word
// (itself checked against the per-channel formula) for every pixel.
#include "composer/image/premultiply_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "composer/image/pixel_ops.h"
#include "testing/pixel_runs.h"

namespace glyphstrip {
namespace {

// Runs each test once per RunForm, whose function pointer is the code under test and whose name
// labels the case. A test builds pixel bytes, passes them to the form with a word buffer and a
// pixel count, then compares each word with PremultiplyBgra of the same four input bytes.
struct RunForm {
  std::string name;
  void (*run)(const std::uint8_t*, std::uint32_t*, int);
};

void PrintTo(const RunForm& form, std::ostream* os) {
  *os << form.name;
}

class PremultiplyRunTest : public ::testing::TestWithParam<RunForm> {};

// The loop follows out, so in must hold at least four bytes per word. A failed ASSERT leaves only
// this helper, hence the callers make it their last step.
void ExpectFormula(const std::vector<std::uint8_t>& in, const std::vector<std::uint32_t>& out) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    ASSERT_EQ(out[i], PremultiplyBgra(Load32(&in[i * 4]))) << "pixel " << i;
  }
}

TEST_P(PremultiplyRunTest, EveryPairGivesTheFormula) {
  const std::vector<std::uint8_t> in = testkit::EveryPairPixels();
  // A non-zero filler, because zero is the right word for a clear pixel and would hide one the run
  // skipped.
  std::vector<std::uint32_t> out(in.size() / 4, 0xABABABABu);
  GetParam().run(in.data(), out.data(), static_cast<int>(out.size()));
  ExpectFormula(in, out);
}

// A run that judged a block by only some of its pixels, then copied or cleared it whole, would get
// the odd one wrong.
TEST_P(PremultiplyRunTest, OneOddPixelInAnOpaqueOrClearBlock) {
  const std::vector<std::uint8_t> in = testkit::OddPixelBlocks();
  std::vector<std::uint32_t> out(in.size() / 4, 0xABABABABu);
  GetParam().run(in.data(), out.data(), static_cast<int>(out.size()));
  ExpectFormula(in, out);
}

// The copy gathers a row's pixels first and premultiplies them where they lie.
TEST_P(PremultiplyRunTest, InPlace) {
  const std::vector<std::uint8_t> in = testkit::OddPixelBlocks();
  std::vector<std::uint32_t> words(in.size() / 4);
  // The run overwrites words, so in stays untouched to supply the expected values.
  std::memcpy(words.data(), in.data(), in.size());
  GetParam().run(reinterpret_cast<const std::uint8_t*>(words.data()), words.data(),
                 static_cast<int>(words.size()));
  ExpectFormula(in, words);
}

TEST_P(PremultiplyRunTest, ShortRunsWriteExactlyTheirPixels) {
  const std::vector<std::uint8_t> in = testkit::EveryPairPixels();
  // Pixel 773 starts at byte 3092, which is 20 past a multiple of 32.
  const std::size_t first = 3 * 256 + 5;  // unaligned, with alpha 3
  // Covers the empty run and lengths on both sides of 8 and 16, where a vector loop hands over to
  // its tail.
  for (int pixels = 0; pixels <= 17; ++pixels) {
    // The extra word is a guard behind the run; it also keeps back() valid when pixels is 0.
    std::vector<std::uint32_t> out(static_cast<std::size_t>(pixels) + 1, 0xABABABABu);
    GetParam().run(in.data() + first * 4, out.data(), pixels);
    for (int i = 0; i < pixels; ++i) {
      ASSERT_EQ(out[static_cast<std::size_t>(i)], PremultiplyBgra(Load32(&in[(first + i) * 4])));
    }
    ASSERT_EQ(out.back(), 0xABABABABu) << pixels << " pixels wrote past the run";
  }
}

// The names become test name suffixes, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Forms, PremultiplyRunTest,
                         ::testing::Values(RunForm{"dispatched", PremultiplyRun},
                                           RunForm{"portable", PremultiplyRunPortable}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace glyphstrip
