// A source's bytes, opened once: reads by offset of the file that was opened
// (whatever its name names later), short reads where the bytes end, and the
// opening rules every source follows.
#include "composer/io/source_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/uio.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>

#include "composer/base/errors.h"
#include "composer/base/string_table.h"
#include "composer/io/source_bytes.h"
#include "testing/bmp_builder.h"
#include "testing/scratch_dir.h"

namespace glyphstrip {
namespace {

namespace fs = std::filesystem;
using testkit::Bytes;

std::string Text(std::span<const std::uint8_t> bytes) {
  return {bytes.begin(), bytes.end()};
}

// Up to `n` bytes from `offset`.
std::string Read(const TSourceBytes& bytes, std::uint64_t offset, std::size_t n) {
  std::string text(n, '\0');
  // ReadAt gives back how many bytes it had, and cutting the string to that count makes a short
  // read show as a short string rather than as trailing zeros.
  text.resize(bytes.ReadAt(offset, reinterpret_cast<std::uint8_t*>(text.data()), n));
  return text;
}

class SourceFileTest : public ::testing::Test {
 protected:
  // `name` holds `text`; the old file, if any, is replaced whole.
  void Put(const std::string& name, const std::string& text) const {
    // Written under another name and renamed over the old one, so the name comes to stand for a
    // new file. Writing in place would change the very bytes an already open source is reading.
    const fs::path tmp = dir_ / (name + ".new");
    testkit::WriteFile(tmp.string(), Bytes(text.begin(), text.end()));
    fs::rename(tmp, dir_ / name);
  }
  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  testkit::TScratchDir dir_;
};

TEST_F(SourceFileTest, ReadsTheFileItOpenedWhateverTheNameNamesLater) {
  Put("a.bmp", "first file, quite long");
  const TSourceFile file(PathOf("a.bmp"));
  Put("a.bmp", "second");
  EXPECT_EQ(file.Size(), 22u);
  EXPECT_EQ(Text(file.Head()), "first file, quit");
  EXPECT_EQ(Read(file, 6, 4), "file");
  // Offset 18 leaves 4 of the 22 bytes, so asking for 100 gives just those four.
  EXPECT_EQ(Read(file, 18, 100), "long");
  EXPECT_EQ(Read(file, 22, 4), "");
  // An offset far past the end is an empty read, not an error.
  EXPECT_EQ(Read(file, std::uint64_t{1} << 62, 4), "");
}

TEST_F(SourceFileTest, ShortFileHasAShortHead) {
  Put("short.bmp", "BM");
  EXPECT_EQ(Text(TSourceFile(PathOf("short.bmp")).Head()), "BM");
}

TEST_F(SourceFileTest, BuffersFillInOrderAndWhatTheFileLacksIsZero) {
  Put("a.bmp", "abcdefghij");
  const TSourceFile file(PathOf("a.bmp"));
  std::array<char, 3> first{};
  // An empty buffer in the middle has to be stepped over, not taken for the end of the list.
  std::array<char, 0> none{};
  std::array<char, 4> second{};
  // Filled with 'x' so that the zeros expected below can only have been written by the call.
  std::array<char, 5> third{'x', 'x', 'x', 'x', 'x'};
  std::array<iovec, 4> buffers = {iovec{first.data(), first.size()}, iovec{none.data(), 0},
                                  iovec{second.data(), second.size()},
                                  iovec{third.data(), third.size()}};
  // The buffers ask for 3 + 0 + 4 + 5 = 12 bytes, but offset 1 leaves 9 of 10: the last buffer
  // gets "ij" and three zeros, and the result is false.
  EXPECT_FALSE(file.ReadVectorAt(1, buffers));
  EXPECT_EQ(std::string(first.data(), 3), "bcd");
  EXPECT_EQ(std::string(second.data(), 4), "efgh");
  // The length is given because a plain literal would end at its first zero.
  EXPECT_EQ(std::string(third.data(), 5), std::string("ij\0\0\0", 5));
  std::array<iovec, 1> inside = {iovec{second.data(), second.size()}};
  EXPECT_TRUE(file.ReadVectorAt(0, inside));
  EXPECT_EQ(std::string(second.data(), 4), "abcd");
}

// The first bytes come from what was read at opening, the rest from the
// file: a read across the seam is one piece of the file.
TEST_F(SourceFileTest, ReadsAcrossWhatWasReadAtOpening) {
  std::string text(TSourceFile::kFirstRead + 1000, '\0');
  // The letters repeat only every 26 bytes, as 7 and 26 share no factor, so a read that is a few
  // bytes off cannot match.
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i * 7 % 26);
  Put("long.bmp", text);
  const TSourceFile file(PathOf("long.bmp"));
  const std::uint64_t seam = TSourceFile::kFirstRead;
  EXPECT_EQ(Read(file, seam - 10, 30), text.substr(seam - 10, 30));
  EXPECT_EQ(Read(file, seam + 900, 200), text.substr(seam + 900, 100));
  std::array<char, 16> a{};
  std::array<char, 16> b{};
  std::array<iovec, 2> buffers = {iovec{a.data(), a.size()}, iovec{b.data(), b.size()}};
  // Twenty bytes lie before the seam: the first buffer takes 16 of them, and the second takes the
  // last 4 and then 12 from beyond, so the seam falls inside a buffer.
  EXPECT_TRUE(file.ReadVectorAt(seam - 20, buffers));
  EXPECT_EQ(std::string(a.data(), 16) + std::string(b.data(), 16), text.substr(seam - 20, 32));
}

TEST_F(SourceFileTest, WhatCannotBeOpenedSaysWhy) {
  fs::create_directory(dir_ / "folder");
  ASSERT_EQ(::mkfifo(PathOf("fifo").c_str(), 0600), 0);
  struct TCase {
    std::string name;
    int error_code;
  };
  // A FIFO is refused at once, never waited on for a writer.
  for (const TCase& c :
       {TCase{"missing.bmp", ENOENT}, TCase{"folder", EISDIR}, TCase{"fifo", EINVAL}}) {
    SCOPED_TRACE(c.name);
    try {
      const TSourceFile file(PathOf(c.name));
      // Not fatal, so the remaining names are still tried.
      ADD_FAILURE() << "opened";
    } catch (const EFOpenError& e) {
      EXPECT_EQ(e.Message(), FOpenErrorMessage(PathOf(c.name), c.error_code));
    }
  }
}

TEST(MemoryBytesTest, ReadsAsAFileWould) {
  const std::string text = "in memory";
  const TMemoryBytes bytes(
      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  EXPECT_EQ(bytes.Size(), 9u);
  EXPECT_EQ(Text(bytes.Head()), "in memory");
  EXPECT_EQ(Read(bytes, 3, 100), "memory");
  EXPECT_EQ(Read(bytes, 9, 1), "");
  std::array<char, 4> a{};
  std::array<char, 8> b{};
  std::array<iovec, 2> buffers = {iovec{a.data(), a.size()}, iovec{b.data(), b.size()}};
  // Offset 2 leaves 7 of 9 bytes: four fill the first buffer, three start the second, and its
  // other five become zero.
  EXPECT_FALSE(bytes.ReadVectorAt(2, buffers));
  EXPECT_EQ(std::string(a.data(), 4), " mem");
  EXPECT_EQ(std::string(b.data(), 8), std::string("ory\0\0\0\0\0", 8));
}

}  // namespace
}  // namespace glyphstrip
