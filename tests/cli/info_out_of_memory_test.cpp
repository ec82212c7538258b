// `info` when memory runs out: the file being read fails with EOSError's
// message and the next file is still reported. Run with the first, second,
// third … allocation failing until a run meets no failure.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "cli/info_command.h"
#include "cli/language.h"
#include "cli/messages.h"
#include "composer/base/string_table.h"
#include "testing/allocation_faults.h"
#include "testing/bmp_builder.h"
#include "testing/scratch_dir.h"

namespace glyphstrip::cli {
namespace {

// Output into room made beforehand: writing it allocates nothing.
class TRoomBuffer : public std::streambuf {
 public:
  // The room is taken here, before a test makes allocations fail. Clear then relies on the string
  // keeping its capacity, so a later run can write again without allocating.
  TRoomBuffer() { text_.reserve(1 << 16); }
  const std::string& Text() const { return text_; }
  void Clear() { text_.clear(); }

 protected:
  // No put area is ever set, so a single character put into the stream ends up here. When the room
  // is full it returns eof, which the stream reports as a failed write, rather than letting the
  // string grow.
  int_type overflow(int_type c) override {
    if (text_.size() == text_.capacity()) return traits_type::eof();
    text_.push_back(traits_type::to_char_type(c));
    return c;
  }
  // Takes no more than still fits, so append cannot reallocate; a count shorter than n tells the
  // stream that the write failed.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const auto room = static_cast<std::streamsize>(text_.capacity() - text_.size());
    const std::streamsize taken = std::min(n, room);
    text_.append(s, static_cast<std::size_t>(taken));
    return taken;
  }

 private:
  std::string text_;
};

// Allocates, so it is called only while no failure is armed. The line break that ends the text
// adds no empty last line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(InfoOutOfMemoryTest, TheFileFailsAndTheNextIsStillReported) {
  testkit::TScratchDir dir;
  const std::vector<std::string> files = {(dir / "first.bmp").string(),
                                          (dir / "second.bmp").string()};
  testkit::WriteFile(files[0], testkit::Bmp24(300, 90, [](int x, int) { return x; }));
  testkit::WriteFile(files[1], testkit::Bmp32(7, 5, [](int x, int y) { return x * y; }));
  const TMessages japanese(TLanguage::kJapanese, false);
  TRoomBuffer out_room;
  TRoomBuffer err_room;
  std::ostream out(&out_room);
  std::ostream err(&err_room);
  const std::vector<std::string> whole = {
      files[0] + ": 300x90 pf24bit 24 bpp, compression 0, header 40, bottom-up, 0 colours used",
      files[1] + ": 7x5 pf32bit 32 bpp, compression 0, header 40, bottom-up, 0 colours used"};
  // A run without failures first confirms the expected lines, which the runs below are compared
  // with.
  ASSERT_EQ(RunInfo(files, TInfoFormat::kHuman, japanese, out, err), 0);
  ASSERT_EQ(Lines(out_room.Text()), whole);

  bool first_failed_second_reported = false;
  // With skipped at 0 the first allocation fails, at 1 the second, and so on. The bound stops the
  // test if no run ever gets through without meeting a failure.
  for (long skipped = 0;; ++skipped) {
    ASSERT_LT(skipped, 100000);
    out_room.Clear();
    err_room.Clear();
    // Armed directly before the call, so that the test's own strings are not counted among the
    // allocations.
    testkit::FailOneAllocation(skipped);
    int status = -1;
    try {
      status = RunInfo(files, TInfoFormat::kHuman, japanese, out, err);
    } catch (const std::exception& e) {
      // Disarmed before the failure message is built, since building it may allocate too.
      testkit::StopFailingAllocations();
      FAIL() << "allocation " << skipped << " failing gave " << e.what();
    }
    // False means the run ended before its allocation to fail was reached: every earlier one has
    // had its turn, and the loop is done.
    if (!testkit::StopFailingAllocations()) break;
    // Each file is either reported whole or fails with the message of
    // memory refused (which holds a line break of its own).
    const std::vector<std::string> reported = Lines(out_room.Text());
    const std::string failed = err_room.Text();
    const std::string refused = ": " + DisplayText(OSErrorMessage(ENOMEM)) + "\n";
    // Nothing on standard error although an allocation failed: the run got by without that memory,
    // so both files must be reported and the status must be 0.
    if (failed.empty()) {
      EXPECT_EQ(status, 0) << "allocation " << skipped;
      EXPECT_EQ(reported, whole) << "allocation " << skipped;
    } else if (failed == "glyphstrip-cli: " + files[0] + refused) {
      EXPECT_EQ(status, 1);
      EXPECT_EQ(reported, std::vector<std::string>{whole[1]}) << "allocation " << skipped;
      first_failed_second_reported = true;
    } else {
      // Any other error text has to be the second file's, with the first already reported whole.
      // Both files failing in one run would match no branch.
      EXPECT_EQ(failed, "glyphstrip-cli: " + files[1] + refused) << "allocation " << skipped;
      EXPECT_EQ(status, 1);
      EXPECT_EQ(reported, std::vector<std::string>{whole[0]}) << "allocation " << skipped;
    }
  }
  // Without this the loop could pass although no run ever went on to the second file after the
  // first had failed.
  EXPECT_TRUE(first_failed_second_reported);
}

}  // namespace
}  // namespace glyphstrip::cli
