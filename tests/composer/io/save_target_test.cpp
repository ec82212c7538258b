// What a save leaves at its target, beyond the bytes: the file's identity
// (permission bits, owner, group) as a plain create would keep it, links
// written through, long names, and targets that are not regular files.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "composer/base/errors.h"
#include "composer/base/string_table.h"
#include "composer/bitmap/tbitmap.h"
#include "testing/bmp_builder.h"
#include "testing/scratch_dir.h"
#include "testing/write_seam.h"

namespace glyphstrip {
namespace {

namespace fs = std::filesystem;
using testkit::Bytes;

// Ids no account on a test machine has.
constexpr uid_t kOtherUser = 4321;
constexpr gid_t kOtherGroup = 4322;

// A strip of 70 × 300: larger than a pipe holds, so a reader must keep up.
const TBitmap& Strip() {
  static const TBitmap& strip = *[] {
    auto* b = new TBitmap;
    b->SetSize(70, 300);
    for (int y = 0; y < b->Height(); ++y) {
      std::uint8_t* row = b->ScanLine(y);
      for (int i = 0; i < b->Width() * 4; ++i) row[i] = static_cast<std::uint8_t>(i * 7 + y);
    }
    return b;
  }();
  return strip;
}

Bytes Streamed(const TBitmap& strip) {
  std::ostringstream out;
  strip.SaveToStream(out);
  const std::string s = out.str();
  return Bytes(s.begin(), s.end());
}

struct stat StatOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// Every entry of `dir` and its subdirectories, relative to it.
std::vector<std::string> Tree(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    names.push_back(e.path().lexically_relative(dir).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Runs `body` in a child process under another user (root only, as CI
// runs); its exit status 0 is success. Gtest failures in the child show on
// its output and fail the status.
int AsOtherUser(uid_t uid, gid_t gid, const std::function<bool()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const bool ok = ::setgroups(0, nullptr) == 0 && ::setresgid(gid, gid, gid) == 0 &&
                    ::setresuid(uid, uid, uid) == 0 && body() && !::testing::Test::HasFailure();
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// An existing target: how it is made, what is left after a save.
struct TIdentityCase {
  const char* name;
  mode_t mode;                         // the existing file's permission bits
  std::optional<uid_t> owner = {};     // chown'd to this (root only)
  std::optional<gid_t> group = {};     //
  std::optional<uid_t> saved_by = {};  // the save runs as this user (root only)
  mode_t umask = 022;                  // in force during the save
  uid_t expected_owner = 0;            // with the next, 0 means "the saver's"
  gid_t expected_group = 0;            //
  friend void PrintTo(const TIdentityCase& c, std::ostream* os) { *os << c.name; }
};

class SaveIdentityTest : public ::testing::TestWithParam<TIdentityCase> {
 protected:
  testkit::TScratchDir scratch_;
  const fs::path target_ = scratch_ / "emotion_glyph.bmp";
};

TEST_P(SaveIdentityTest, ExistingFileKeepsItsModeAndOwner) {
  const TIdentityCase& c = GetParam();
  const bool needs_root = c.owner || c.group || c.saved_by;
  if (needs_root && ::geteuid() != 0) GTEST_SKIP() << "changing owners takes root";
  testkit::WriteFile(target_.string(), {'o', 'l', 'd'});
  ASSERT_EQ(::chmod(target_.c_str(), c.mode), 0);
  if (c.owner || c.group) {
    ASSERT_EQ(::chown(target_.c_str(), c.owner.value_or(-1), c.group.value_or(-1)), 0);
  }
  const auto save = [&] {
    const mode_t old = ::umask(c.umask);
    Strip().SaveToFile(target_.string());
    ::umask(old);
    return true;
  };
  if (c.saved_by) {
    // The other user needs the directory, and the file it replaces.
    fs::permissions(scratch_.Path(), fs::perms::all);
    ASSERT_EQ(AsOtherUser(*c.saved_by, *c.saved_by, save), 0);
  } else {
    save();
  }
  const struct stat st = StatOf(target_);
  EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << (st.st_mode & 07777);
  EXPECT_EQ(st.st_uid, c.expected_owner ? c.expected_owner : c.saved_by.value_or(::geteuid()));
  EXPECT_EQ(st.st_gid, c.expected_group ? c.expected_group
                       : c.saved_by     ? *c.saved_by
                                        : ::getegid());
  EXPECT_EQ(testkit::ReadFile(target_.string()), Streamed(Strip()));
  EXPECT_EQ(Tree(scratch_.Path()), std::vector<std::string>{"emotion_glyph.bmp"});
}

INSTANTIATE_TEST_SUITE_P(
    Targets, SaveIdentityTest,
    ::testing::Values(TIdentityCase{"private_file_stays_private", 0600},
                      TIdentityCase{"group_write_survives_the_umask", 0664, {}, {}, {}, 022},
                      TIdentityCase{
                          "umask_does_not_apply_to_an_existing_file", 0666, {}, {}, {}, 077},
                      TIdentityCase{"executable_bits_stay", 0751},
                      TIdentityCase{"another_users_file_stays_theirs",
                                    0600,
                                    kOtherUser,
                                    kOtherGroup,
                                    {},
                                    022,
                                    kOtherUser,
                                    kOtherGroup},
                      // A user may hand the file only to its own groups: the save is still
                      // made, owned by that user, with the old permission bits.
                      TIdentityCase{"owner_the_saver_cannot_give", 0640, kOtherUser, 0, kOtherUser,
                                    022, kOtherUser, kOtherUser}),
    [](const auto& info) { return std::string(info.param.name); });

// Targets reached by links, and names as long as the file system allows.
struct TPathCase {
  const char* name;
  // Makes the scratch directory's contents and gives the name to save to.
  std::function<std::string(const fs::path& dir)> prepare;
  const char* written;            // where the strip ends up, relative to the directory
  std::vector<std::string> tree;  // what the directory holds afterwards
  friend void PrintTo(const TPathCase& c, std::ostream* os) { *os << c.name; }
};

class SavePathTest : public ::testing::TestWithParam<TPathCase> {
 protected:
  testkit::TScratchDir scratch_;
};

TEST_P(SavePathTest, WritesWhereAPlainCreateWould) {
  const TPathCase& c = GetParam();
  const fs::path cwd = fs::current_path();
  const std::string name = c.prepare(scratch_.Path());
  Strip().SaveToFile(name);
  fs::current_path(cwd);
  const fs::path written = scratch_ / c.written;
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(written)));
  EXPECT_EQ(testkit::ReadFile(written.string()), Streamed(Strip()));
  EXPECT_EQ(Tree(scratch_.Path()), c.tree);
}

// Whether `s` is a sequence of whole UTF-8 characters.
bool WholeUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto lead = static_cast<unsigned char>(s[i]);
    const std::size_t n = lead < 0x80           ? 1
                          : (lead >> 5) == 0x6  ? 2
                          : (lead >> 4) == 0xE  ? 3
                          : (lead >> 3) == 0x1E ? 4
                                                : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

// Seen through the write seam while the save writes: every byte goes to one
// temporary file, hidden and beside the file it will replace, its name
// within NAME_MAX and of whole characters; the file it replaces is still as
// it was.
TEST_P(SavePathTest, WritesAHiddenTemporaryFileBesideTheTarget) {
  const TPathCase& c = GetParam();
  const fs::path cwd = fs::current_path();
  const std::string name = c.prepare(scratch_.Path());
  const fs::path written = scratch_ / c.written;
  const std::optional<Bytes> before =
      fs::exists(written) ? std::optional(testkit::ReadFile(written.string())) : std::nullopt;
  std::vector<fs::path> temporaries;
  std::optional<Bytes> during;
  bool target_seen = false;
  {
    const testkit::TWriteSeam seam([&](int fd, const void* data, std::size_t size, off_t offset) {
      const fs::path path = fs::read_symlink("/proc/self/fd/" + std::to_string(fd));
      if (std::find(temporaries.begin(), temporaries.end(), path) == temporaries.end()) {
        temporaries.push_back(path);
      }
      if (!target_seen) {
        target_seen = true;
        if (fs::exists(written)) during = testkit::ReadFile(written.string());
      }
      return SystemWrite(fd, data, size, offset);
    });
    Strip().SaveToFile(name);
  }
  fs::current_path(cwd);
  ASSERT_EQ(temporaries.size(), 1u);
  const fs::path& temporary = temporaries.front();
  const std::string base = temporary.filename().string();
  EXPECT_EQ(temporary.parent_path(), written.parent_path());
  EXPECT_EQ(base.front(), '.') << base;
  EXPECT_NE(base, written.filename().string());
  EXPECT_LE(base.size(), std::size_t{NAME_MAX}) << base;
  EXPECT_TRUE(WholeUtf8(base)) << base;
  EXPECT_EQ(during, before);
  EXPECT_EQ(testkit::ReadFile(written.string()), Streamed(Strip()));
  EXPECT_EQ(Tree(scratch_.Path()), c.tree);
}

std::string Repeat(const std::string& unit, std::size_t times) {
  std::string s;
  for (std::size_t i = 0; i < times; ++i) s += unit;
  return s;
}

const std::string kLongest = Repeat("g", 251) + ".bmp";       // 255 bytes
const std::string kLongestKana = Repeat("グ", 83) + "g.bmp";  // 3 · 83 + 5 = 254 bytes

INSTANTIATE_TEST_SUITE_P(
    Targets, SavePathTest,
    ::testing::Values(TPathCase{"dangling_link_creates_the_file_it_names",
                                [](const fs::path& d) {
                                  fs::create_symlink("real.bmp", d / "emotion_glyph.bmp");
                                  return (d / "emotion_glyph.bmp").string();
                                },
                                "real.bmp",
                                {"emotion_glyph.bmp", "real.bmp"}},
                      TPathCase{"dangling_link_into_another_directory",
                                [](const fs::path& d) {
                                  fs::create_directory(d / "sub");
                                  fs::create_symlink("sub/real.bmp", d / "emotion_glyph.bmp");
                                  return (d / "emotion_glyph.bmp").string();
                                },
                                "sub/real.bmp",
                                {"emotion_glyph.bmp", "sub", "sub/real.bmp"}},
                      TPathCase{"chain_of_links_ending_nowhere",
                                [](const fs::path& d) {
                                  fs::create_directory(d / "sub");
                                  fs::create_symlink("sub/second.bmp", d / "emotion_glyph.bmp");
                                  fs::create_symlink((d / "real.bmp").string(),
                                                     d / "sub" / "second.bmp");
                                  return (d / "emotion_glyph.bmp").string();
                                },
                                "real.bmp",
                                {"emotion_glyph.bmp", "real.bmp", "sub", "sub/second.bmp"}},
                      TPathCase{"link_to_an_existing_file_through_a_relative_name",
                                [](const fs::path& d) {
                                  testkit::WriteFile((d / "real.bmp").string(), {1, 2, 3});
                                  fs::create_symlink("real.bmp", d / "emotion_glyph.bmp");
                                  fs::current_path(d);
                                  return std::string("emotion_glyph.bmp");
                                },
                                "real.bmp",
                                {"emotion_glyph.bmp", "real.bmp"}},
                      TPathCase{"name_of_255_bytes",
                                [](const fs::path& d) { return (d / kLongest).string(); },
                                kLongest.c_str(),
                                {kLongest}},
                      TPathCase{"name_of_254_bytes_in_three_byte_characters",
                                [](const fs::path& d) { return (d / kLongestKana).string(); },
                                kLongestKana.c_str(),
                                {kLongestKana}},
                      TPathCase{"existing_file_of_255_bytes",
                                [](const fs::path& d) {
                                  testkit::WriteFile((d / kLongest).string(), {1});
                                  return (d / kLongest).string();
                                },
                                kLongest.c_str(),
                                {kLongest}}),
    [](const auto& info) { return std::string(info.param.name); });

// Links stay links.
TEST(SaveLinkTest, DanglingLinkStaysALink) {
  testkit::TScratchDir scratch;
  const fs::path link = scratch / "emotion_glyph.bmp";
  fs::create_symlink("real.bmp", link);
  Strip().SaveToFile(link.string());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "real.bmp");
}

TEST(SaveLinkTest, LinkLoopIsRefused) {
  testkit::TScratchDir scratch;
  const fs::path link = scratch / "emotion_glyph.bmp";
  fs::create_symlink("emotion_glyph.bmp", link);
  try {
    Strip().SaveToFile(link.string());
    FAIL() << "no exception";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), FCreateErrorMessage(link.string(), ELOOP));
  }
  EXPECT_EQ(Tree(scratch.Path()), std::vector<std::string>{"emotion_glyph.bmp"});
}

// A FIFO is written in place. A save must never wait for a reader that is
// not there; the alarm ends the test if it does.
class FifoTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkfifo(fifo_.c_str(), 0644), 0);
    ::alarm(20);
  }
  void TearDown() override { ::alarm(0); }

  testkit::TScratchDir scratch_;
  const fs::path fifo_ = scratch_ / "emotion_glyph.bmp";
};

TEST_F(FifoTargetTest, WithoutReaderFailsAtOnce) {
  try {
    Strip().SaveToFile(fifo_.string());
    FAIL() << "no exception";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), FCreateErrorMessage(fifo_.string(), ENXIO));
  }
  EXPECT_TRUE(fs::is_fifo(fifo_));
}

// What a reader of the FIFO gets from saving `strip` into it, and the
// failure the save raised, if any.
std::pair<Bytes, std::string> SavedThroughFifo(const TBitmap& strip, const fs::path& fifo) {
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_GE(reader, 0);
  Bytes got;
  std::atomic<bool> saved{false};
  // The reader drains the pipe beside the save, which writes it blocking.
  std::thread drain([&] {
    ::fcntl(reader, F_SETFL, 0);
    std::uint8_t buffer[4096];
    // Until the save has opened its end, read gives 0 for "no writer yet".
    for (;;) {
      const ssize_t n = ::read(reader, buffer, sizeof buffer);
      if (n > 0) {
        got.insert(got.end(), buffer, buffer + n);
      } else if (n == 0 && (!got.empty() || saved)) {
        break;
      } else if (n < 0 && errno != EINTR) {
        break;
      } else if (n == 0) {
        std::this_thread::yield();
      }
    }
  });
  std::string failure;
  try {
    strip.SaveToFile(fifo.string());
  } catch (const Exception& e) {
    failure = std::string(e.ClassName()) + ": " + e.Message();
  }
  saved = true;
  drain.join();
  ::close(reader);
  return {got, failure};
}

// A strip of more than one chunk, un-premultiplied on the way out: where the
// target is a file, its chunks go out from two threads at their places.
const TBitmap& LargeStrip() {
  static const TBitmap& strip = *[] {
    auto* b = new TBitmap;
    b->SetSize(400, 300);
    for (int y = 0; y < b->Height(); ++y) {
      std::uint8_t* row = b->ScanLine(y);
      for (int i = 0; i < b->Width() * 4; ++i) row[i] = static_cast<std::uint8_t>(i * 5 + y);
    }
    b->SetAlphaFormat(afDefined);
    return b;
  }();
  return strip;
}

TEST_F(FifoTargetTest, ReaderGetsTheWholeFile) {
  for (const TBitmap* strip : {&Strip(), &LargeStrip()}) {
    const auto [got, failure] = SavedThroughFifo(*strip, fifo_);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(got, Streamed(*strip)) << strip->Width() << " x " << strip->Height();
    EXPECT_TRUE(fs::is_fifo(fifo_));
  }
}

}  // namespace
}  // namespace glyphstrip
