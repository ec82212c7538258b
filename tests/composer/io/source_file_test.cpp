// A source opened ahead of its reader: the reader reads the very file whose
// head was read, on that thread and while the source is held, and opens the
// name itself otherwise, with the errors it always raises.
#include "composer/io/source_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>

#include "composer/base/errors.h"
#include "composer/base/string_table.h"
#include "testing/bmp_builder.h"
#include "testing/scratch_dir.h"

namespace glyphstrip {
namespace {

namespace fs = std::filesystem;
using testkit::Bytes;

// The file's whole contents, read by offset.
std::string Contents(const TSourceFile& file) {
  std::string text(file.Size(), '\0');
  const ssize_t n = ::pread(file.Descriptor(), text.data(), text.size(), 0);
  text.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
  return text;
}

std::string Text(std::span<const std::uint8_t> bytes) {
  return {bytes.begin(), bytes.end()};
}

class SourceFileTest : public ::testing::Test {
 protected:
  // `name` holds `text`; the old file, if any, is replaced whole.
  void Put(const std::string& name, const std::string& text) const {
    const fs::path tmp = dir_ / (name + ".new");
    testkit::WriteFile(tmp.string(), Bytes(text.begin(), text.end()));
    fs::rename(tmp, dir_ / name);
  }
  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  testkit::TScratchDir dir_;
};

TEST_F(SourceFileTest, ReaderReadsTheFileWhoseHeadWasRead) {
  Put("a.bmp", "first file, long");
  const TOpenedSource held(PathOf("a.bmp"));
  EXPECT_EQ(Text(held.Head()), "first fi");
  // The name now names another file; the reader still reads the held one.
  Put("a.bmp", "second");
  const TSourceFile file(PathOf("a.bmp"));
  EXPECT_EQ(file.Size(), 16u);
  EXPECT_EQ(Contents(file), "first file, long");
}

TEST_F(SourceFileTest, NameIsOpenedAnewOnceNotHeld) {
  Put("a.bmp", "first");
  {
    const TOpenedSource held(PathOf("a.bmp"));
    Put("a.bmp", "second");
  }
  EXPECT_EQ(Contents(TSourceFile(PathOf("a.bmp"))), "second");
}

TEST_F(SourceFileTest, AnotherNameOrThreadOpensItsOwn) {
  Put("a.bmp", "first");
  Put("b.bmp", "other");
  const TOpenedSource held(PathOf("a.bmp"));
  Put("a.bmp", "second");
  EXPECT_EQ(Contents(TSourceFile(PathOf("b.bmp"))), "other");
  std::string seen;
  std::thread([&] { seen = Contents(TSourceFile(PathOf("a.bmp"))); }).join();
  EXPECT_EQ(seen, "second");
}

TEST_F(SourceFileTest, ShortFileHasAShortHead) {
  Put("short.bmp", "BM");
  EXPECT_EQ(Text(TOpenedSource(PathOf("short.bmp")).Head()), "BM");
}

TEST_F(SourceFileTest, WhatCannotBeOpenedIsHeldAsNothingAndTheReaderSaysWhy) {
  fs::create_directory(dir_ / "folder");
  struct TCase {
    std::string name;
    int error_code;
  };
  for (const TCase& c : {TCase{"missing.bmp", ENOENT}, TCase{"folder", EISDIR}}) {
    SCOPED_TRACE(c.name);
    const TOpenedSource held(PathOf(c.name));
    EXPECT_TRUE(held.Head().empty());
    try {
      const TSourceFile file(PathOf(c.name));
      ADD_FAILURE() << "opened";
    } catch (const EFOpenError& e) {
      EXPECT_EQ(e.Message(), FOpenErrorMessage(PathOf(c.name), c.error_code));
    }
  }
}

}  // namespace
}  // namespace glyphstrip
