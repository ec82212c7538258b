// Memory refused anywhere inside an operation is EOSError with ENOMEM and
// its text, never std::bad_alloc or a crash, and leaves what a failure
// leaves: the previous image, no temporary file. Each operation is run
// again and again with its first, second, third … allocation failing, until
// it runs through without meeting the failure.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "composer/base/errors.h"
#include "composer/base/string_table.h"
#include "composer/base/tstringlist.h"
#include "composer/bitmap/tbitmap.h"
#include "composer/compose/compose_glyph_strip.h"
#include "composer/png/png_reader.h"
#include "composer/png/png_writer.h"
#include "testing/allocation_faults.h"
#include "testing/bmp_builder.h"
#include "testing/png_builder.h"
#include "testing/reference_compose.h"
#include "testing/scratch_dir.h"

namespace glyphstrip {
namespace {

namespace fs = std::filesystem;
using testkit::BmpLayout;
using testkit::Bytes;

// A stream into room made beforehand, so that writing to it allocates
// nothing of its own.
class TRoomBuffer : public std::streambuf {
 public:
  // The capacity reserved here is the limit both write paths keep to, and it may come out larger
  // than `room`.
  explicit TRoomBuffer(std::size_t room) { bytes_.reserve(room); }
  std::size_t Size() const { return bytes_.size(); }

 protected:
  int_type overflow(int_type c) override {
    // A full buffer answers end of file, which the stream turns into a failed write. Letting
    // push_back grow the string would allocate, and that could take the refusal meant for the
    // operation under test.
    if (bytes_.size() == bytes_.capacity()) return traits_type::eof();
    bytes_.push_back(traits_type::to_char_type(c));
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const auto room = static_cast<std::streamsize>(bytes_.capacity() - bytes_.size());
    // Whatever does not fit is left out and the smaller count returned, so the append stays within
    // the capacity and the stream sees a short write.
    const std::streamsize taken = std::min(n, room);
    bytes_.append(s, static_cast<std::size_t>(taken));
    return taken;
  }

 private:
  std::string bytes_;
};

// The sources every case draws on, one of each reading path.
struct TFiles {
  explicit TFiles(const fs::path& dir) {
    alpha32 = (dir / "alpha32.bmp").string();
    testkit::WriteFile(alpha32, testkit::Bmp32(150, 120, [](int x, int y) {
                         // The sum runs up to 268 and the shift keeps its low eight bits, so the
                         // top byte goes from 0 to 255 and starts again at 0.
                         return static_cast<std::uint32_t>(x + y) << 24 | 0x00408020u;
                       }));
    BmpLayout rle;
    rle.width = 40;
    rle.height = 30;
    rle.bits_per_pixel = 8;
    rle.compression = 1;
    rle.palette = {0x112233, 0x445566};
    rle.colors_used = 2;
    rle.pixels = {20, 1, 0, 0, 0, 4, 0, 1, 1, 0, 0, 1};
    rle8 = (dir / "rle8.bmp").string();
    testkit::WriteFile(rle8, testkit::BuildBmp(rle));
    BmpLayout wide;
    wide.header_size = 100000;
    wide.width = 5;
    wide.height = 3;
    wide.bits_per_pixel = 8;
    wide.palette = {0x010203, 0x040506, 0x070809};
    wide.colors_used = 3;
    // The remainder by 3 keeps each index within the three palette entries.
    wide.pixels = testkit::PackRows(5, 3, 8, false, [](int x, int y) { return (x + y) % 3; });
    long_header = (dir / "long_header.bmp").string();
    testkit::WriteFile(long_header, testkit::BuildBmp(wide));
    rgb24 = (dir / "rgb24.bmp").string();
    testkit::WriteFile(rgb24, testkit::Bmp24(33, 47, [](int x, int y) { return x * 0x10101 + y; }));
    // Kept as bytes so that the load from memory opens no file.
    rgb24_bytes = testkit::ReadFile(rgb24);
    // The PNG is not among these names; it is loaded by a case of its own.
    for (const std::string* name : {&alpha32, &rle8, &long_header, &rgb24}) sources.Add(*name);
    testkit::PngLayout rgba;
    rgba.width = 30;
    rgba.height = 20;
    for (int i = 0; i < 30 * 20 * 4; ++i)
      rgba.samples.push_back(static_cast<std::uint16_t>(i % 251));
    png = (dir / "rgba.png").string();
    testkit::WriteFile(png, testkit::BuildPng(rgba));
  }
  std::string alpha32, rle8, long_header, rgb24, png;
  Bytes rgb24_bytes;
  TStringList sources;
};

// Loading into a bitmap that already holds an image: a failure keeps it.
std::function<void()> LoadKeepsThePrevious(const std::function<void(TBitmap&)>& load,
                                           TAlphaFormat alpha_format = afIgnored) {
  // Held by a shared pointer because the returned function outlives this call and std::function
  // needs a callable it can copy.
  auto bitmap = std::make_shared<TBitmap>();
  bitmap->SetSize(3, 2);
  bitmap->SetAlphaFormat(alpha_format);
  return [bitmap, load] {
    const auto before = bitmap->SharedImage();
    try {
      load(*bitmap);
    } catch (const EOSError&) {
      EXPECT_EQ(bitmap->SharedImage(), before);
      // Passed on after the check, since the test's loop has to see the error to count the round
      // as refused.
      throw;
    }
  };
}

std::shared_ptr<TBitmap> Composed(const TFiles& files) {
  auto strip = std::make_shared<TBitmap>();
  ComposeGlyphStrip(files.sources, *strip);
  return strip;
}

struct TOutOfMemoryCase {
  const char* name;
  // Builds what the operation works on, with every allocation succeeding,
  // and gives the operation.
  std::function<std::function<void()>(const TFiles& files, const fs::path& dir)> prepare;
  // Lets a failing case be printed by its name instead of as raw bytes.
  friend void PrintTo(const TOutOfMemoryCase& c, std::ostream* os) { *os << c.name; }
};

class OutOfMemoryTest : public ::testing::TestWithParam<TOutOfMemoryCase> {
 protected:
  // Disarms the failure even when an exception of a kind the test does not catch leaves its loop,
  // so that nothing run afterwards meets it.
  void TearDown() override { testkit::StopFailingAllocations(); }
  testkit::TScratchDir scratch_;
};

// Each round lets `skipped` allocations through and refuses the next. An operation with three
// allocations fails at 0, 1 and 2, then meets no failure at 3, which ends the loop.
TEST_P(OutOfMemoryTest, EveryRefusedAllocationIsEOSError) {
  const TOutOfMemoryCase& c = GetParam();
  const TFiles files(scratch_.Path());
  long skipped = 0;
  for (;; ++skipped) {
    // Keeps an operation that meets a failure in every round from looping for ever.
    ASSERT_LT(skipped, 100000) << "the operation never ran through";
    // Prepared anew in each round, before the failure is armed: the operation starts from a fresh
    // state, and the allocations of its preparation are neither counted nor refused.
    const std::function<void()> operation = c.prepare(files, scratch_.Path());
    testkit::FailOneAllocation(skipped);
    // When this is set the failure has already been disarmed in the handler, so the test at the
    // end of the loop must not ask again whether it was met.
    bool raised = false;
    try {
      operation();
    } catch (const EOSError& e) {
      raised = true;
      // Disarmed before anything else here, because the checks and the expected message may
      // allocate too. The result tells whether the refusal really took place, so an EOSError with
      // another cause is caught.
      const bool injected = testkit::StopFailingAllocations();
      EXPECT_TRUE(injected) << "allocation " << skipped;
      EXPECT_EQ(e.ErrorCode(), ENOMEM) << "allocation " << skipped;
      EXPECT_EQ(e.Message(), OSErrorMessage(ENOMEM)) << "allocation " << skipped;
    } catch (const std::exception& e) {
      // A std::bad_alloc that was not translated ends up here, and FAIL leaves the test at once.
      testkit::StopFailingAllocations();
      FAIL() << "allocation " << skipped << " failing gave " << e.what();
    }
    // Code that copes with a refusal on its own (a smaller buffer, say) may
    // still succeed; an operation that met no failure has had each of its
    // allocations refused once.
    if (!raised && !testkit::StopFailingAllocations()) break;
  }
  // Zero means that the very first round met no refusal, so the case would have proved nothing.
  EXPECT_GT(skipped, 0) << "the operation allocates nothing";
}

using TOperation = std::function<void()>;

std::vector<TOutOfMemoryCase> Cases() {
  return {
      {"load_32_bit_file",
       [](const TFiles& f, const fs::path&) {
         // Capturing `f` by reference is sound because the test's TFiles outlives the operation of
         // each round.
         return LoadKeepsThePrevious([&f](TBitmap& b) { b.LoadFromFile(f.alpha32); });
       }},
      {"load_rle8_file",
       [](const TFiles& f, const fs::path&) {
         return LoadKeepsThePrevious([&f](TBitmap& b) { b.LoadFromFile(f.rle8); });
       }},
      {"load_file_with_a_long_header",
       [](const TFiles& f, const fs::path&) {
         return LoadKeepsThePrevious([&f](TBitmap& b) { b.LoadFromFile(f.long_header); });
       }},
      {"load_from_memory_while_alpha_is_defined",
       [](const TFiles& f, const fs::path&) {
         return LoadKeepsThePrevious([&f](TBitmap& b) { b.LoadFromMemory(f.rgb24_bytes); },
                                     afDefined);
       }},
      {"load_png_file",
       [](const TFiles& f, const fs::path&) {
         return LoadKeepsThePrevious(
             [&f](TBitmap& b) { b.LoadFromImage(ReadPngFile(f.png).image); }, afDefined);
       }},
      {"compose_from_file_names",
       [](const TFiles& f, const fs::path&) {
         return TOperation([&f] {
           // The strip is made inside the operation, so its own construction is among the
           // allocations refused.
           TBitmap strip;
           ComposeGlyphStrip(f.sources, strip);
         });
       }},
      {"compose_through_a_work_bitmap",
       [](const TFiles& f, const fs::path&) {
         return TOperation([&f] {
           TBitmap strip;
           testkit::ComposeReference(
               f.sources.Count(), [&f](int i, TBitmap& work) { work.LoadFromFile(f.sources[i]); },
               strip);
         });
       }},
      {"save_to_a_file",
       [](const TFiles& f, const fs::path& dir) {
         // Composed during preparation, so that only the allocations of the save are refused.
         const auto strip = Composed(f);
         // A folder of its own, so that counting its entries sees nothing but what the save made.
         const fs::path target = dir / "out" / "emotion_glyph.bmp";
         fs::create_directories(target.parent_path());
         // The name is turned into a string beforehand; doing it inside the operation would add an
         // allocation whose refusal is a plain std::bad_alloc and fails the test.
         return TOperation([strip, target, name = target.string()] {
           try {
             strip->SaveToFile(name);
           } catch (const EOSError&) {
             // Nothing of the failed save is left behind.
             const auto entries = std::distance(fs::directory_iterator(target.parent_path()),
                                                fs::directory_iterator());
             // The target may be there from an earlier round in which the save coped with the
             // refusal and succeeded. It alone is allowed: a temporary file would be one entry too
             // many.
             EXPECT_LE(entries, fs::exists(target) ? 1 : 0);
             throw;
           }
         });
       }},
      {"save_png_to_a_file",
       [](const TFiles& f, const fs::path& dir) {
         const auto strip = Composed(f);
         const fs::path target = dir / "out" / "emotion_glyph.png";
         fs::create_directories(target.parent_path());
         return TOperation([strip, target, name = target.string()] {
           try {
             SavePngFile(strip->Image(), strip->AlphaFormat(), name);
           } catch (const EOSError&) {
             const auto entries = std::distance(fs::directory_iterator(target.parent_path()),
                                                fs::directory_iterator());
             // The same rule as for the bitmap save: the finished target or nothing.
             EXPECT_LE(entries, fs::exists(target) ? 1 : 0);
             throw;
           }
         });
       }},
      {"save_to_a_stream",
       [](const TFiles& f, const fs::path&) {
         const auto strip = Composed(f);
         auto room = std::make_shared<TRoomBuffer>(std::size_t{1} << 20);
         auto out = std::make_shared<std::ostream>(room.get());
         // The stream holds only a bare pointer to its buffer, so the operation keeps `room` alive
         // beside it.
         return TOperation([strip, room, out] { strip->SaveToStream(*out); });
       }},
      {"scaled_copy_into_a_shared_image",
       [](const TFiles& f, const fs::path&) {
         auto source = std::make_shared<TBitmap>();
         source->LoadFromFile(f.rgb24);
         auto dest = std::make_shared<TBitmap>();
         dest->SetSize(70, 20);
         auto sharer = std::make_shared<TBitmap>();
         // Makes the destination's image a shared one, so drawing has to deal with another holder.
         // The operation captures `sharer` because the sharing would otherwise end when the
         // preparation returns.
         sharer->Assign(*dest);
         return TOperation([source, dest, sharer] {
           // The whole 33 by 47 source is stretched to 70 across and shrunk to 20 down, so this is
           // scaling in both directions and not a plain copy.
           dest->Canvas().CopyRect(Rect(0, 0, 70, 20), source->Canvas(), Rect(0, 0, 33, 47));
         });
       }},
      {"alpha_change_of_a_shared_image",
       [](const TFiles& f, const fs::path&) {
         auto loaded = std::make_shared<TBitmap>();
         loaded->LoadFromFile(f.alpha32);
         auto copy = std::make_shared<TBitmap>();
         copy->Assign(*loaded);
         // `loaded` is not used here but is captured to keep the image shared while the copy
         // changes its alpha format.
         return TOperation([loaded, copy] { copy->SetAlphaFormat(afDefined); });
       }},
      {"new_bitmap_and_size",
       [](const TFiles&, const fs::path&) {
         return TOperation([] {
           TBitmap b;
           b.SetSize(300, 200);
         });
       }},
  };
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Operations, OutOfMemoryTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace glyphstrip
