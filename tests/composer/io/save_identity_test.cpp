// What an overwritten file keeps beyond its bytes: its extended attributes,
// its POSIX ACL and its set-id bits; and, saved by a user who cannot give a
// new file its owner, its owner, group and inode, with its old bytes back
// after any failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "composer/base/errors.h"
#include "composer/bitmap/tbitmap.h"
#include "composer/io/ending_signals.h"
#include "testing/bmp_builder.h"
#include "testing/exec_args.h"
#include "testing/scratch_dir.h"
#include "testing/unprivileged.h"
#include "testing/write_seam.h"

extern char** environ;

namespace glyphstrip {
namespace {

namespace fs = std::filesystem;
using testkit::Bytes;

// 600 × 500: 1.2 MB, written in several pieces.
const TBitmap& Strip() {
  static const TBitmap& strip = *[] {
    auto* b = new TBitmap;
    b->SetSize(600, 500);
    for (int y = 0; y < b->Height(); ++y) {
      std::uint8_t* row = b->ScanLine(y);
      for (int i = 0; i < b->Width() * 4; ++i) row[i] = static_cast<std::uint8_t>(i * 3 + y);
    }
    return b;
  }();
  return strip;
}

Bytes Streamed() {
  std::ostringstream out;
  Strip().SaveToStream(out);
  const std::string s = out.str();
  return Bytes(s.begin(), s.end());
}

std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Every extended attribute of `path`, by name.
std::map<std::string, std::string> Attributes(const fs::path& path) {
  std::map<std::string, std::string> attributes;
  std::string names(64 * 1024, '\0');
  const ssize_t n = ::llistxattr(path.c_str(), names.data(), names.size());
  EXPECT_GE(n, 0) << path;
  for (std::size_t at = 0; n > 0 && at < static_cast<std::size_t>(n);) {
    const std::string name = names.c_str() + at;
    at += name.size() + 1;
    std::string value(64 * 1024, '\0');
    const ssize_t size = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
    EXPECT_GE(size, 0) << name;
    value.resize(static_cast<std::size_t>(std::max<ssize_t>(size, 0)));
    attributes[name] = value;
  }
  return attributes;
}

void Run(std::vector<std::string> command) {
  std::vector<char*> argv = testkit::ExecPointers(command);
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0) << command[0];
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command[0] << " failed";
}

struct stat StatOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// An existing file given attributes, saved over by this process.
struct TAttributeCase {
  const char* name;
  std::function<void(const fs::path& dir, const fs::path& file)> prepare;
  friend void PrintTo(const TAttributeCase& c, std::ostream* os) { *os << c.name; }
};

class SaveAttributesTest : public ::testing::TestWithParam<TAttributeCase> {
 protected:
  testkit::TScratchDir scratch_;
  const fs::path target_ = scratch_ / "emotion_glyph.bmp";
};

TEST_P(SaveAttributesTest, AnOverwrittenFileKeepsWhatItCarries) {
  testkit::WriteFile(target_.string(), {'o', 'l', 'd'});
  GetParam().prepare(scratch_.Path(), target_);
  const std::map<std::string, std::string> before = Attributes(target_);
  const mode_t mode = StatOf(target_).st_mode & 07777;
  Strip().SaveToFile(target_.string());
  EXPECT_EQ(Attributes(target_), before);
  EXPECT_EQ(StatOf(target_).st_mode & 07777, mode) << std::oct << mode;
  EXPECT_EQ(testkit::ReadFile(target_.string()), Streamed());
  EXPECT_EQ(Entries(scratch_.Path()), std::vector<std::string>{"emotion_glyph.bmp"});
}

INSTANTIATE_TEST_SUITE_P(Files, SaveAttributesTest,
                         ::testing::Values(
                             // The ACL's mask (rwx) is wider than the group's own entry (r-x):
                             // the group bits show the mask, and must not become the group's.
                             TAttributeCase{"acl_attribute_and_set_group_id",
                                            [](const fs::path&, const fs::path& file) {
                                              fs::permissions(file, fs::perms(02754));
                                              const std::string origin = "drawn by hand";
                                              ASSERT_EQ(::setxattr(file.c_str(), "user.origin",
                                                                   origin.data(), origin.size(), 0),
                                                        0);
                                              Run({"setfacl", "-m", "u:65534:rw", file.string()});
                                            }},
                             // The temporary file inherits the folder's default ACL; the file it
                             // replaces has none, and gets none.
                             TAttributeCase{
                                 "no_acl_from_the_folder",
                                 [](const fs::path& dir, const fs::path& file) {
                                   fs::permissions(file, fs::perms(0640));
                                   Run({"setfacl", "-d", "-m", "u:65534:rwx", dir.string()});
                                 }}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file of root's that another user may write, in a folder that user may
// write: the user's save cannot give a new file root's ownership, so it
// writes the file in place, its old bytes (longer than the new ones) in a
// hidden backup beside it meanwhile.
struct TInPlaceCase {
  const char* name;
  gid_t group = 0;                                 // the file's group
  std::vector<gid_t> saver_groups;                 // the saver's groups besides its own
  std::optional<testkit::TWriteFault> fault = {};  // the disk fails part-way
  int signal_number = 0;                           // sent part-way instead
  friend void PrintTo(const TInPlaceCase& c, std::ostream* os) { *os << c.name; }
};

class SaveInPlaceTest : public ::testing::TestWithParam<TInPlaceCase> {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "a file of another owner takes root to make";
  }
  testkit::TScratchDir scratch_;
  const fs::path target_ = scratch_ / "emotion_glyph.bmp";
};

TEST_P(SaveInPlaceTest, TheFileKeepsItsOwnerAndIsNeverLost) {
  const TInPlaceCase& c = GetParam();
  const Bytes old(2 << 20, 'x');
  testkit::WriteFile(target_.string(), old);
  testkit::GiveToUnprivileged(scratch_.Path());
  ASSERT_EQ(::chown(target_.c_str(), 0, c.group), 0);
  ASSERT_EQ(::chmod(target_.c_str(), c.group != 0 ? 0664 : 0666), 0);
  const struct stat before = StatOf(target_);
  const bool fails = c.signal_number != 0 || c.fault.has_value();

  const std::string outcome = testkit::RunUnprivileged(
      [&]() -> std::string {
        StartEndingSignals();
        std::optional<testkit::TFaultyDisk> disk;
        if (c.fault) disk.emplace(*c.fault);
        // The first write sees the backup beside the file, the file still
        // whole; then the signal, if any, and the save stands still until it
        // ends the program.
        std::string seen;
        std::size_t written = 0;
        std::optional<testkit::TWriteSeam> seam;
        if (!disk) {
          seam.emplace([&](int fd, const void* data, std::size_t size, off_t offset) {
            if (written == 0) {
              for (const std::string& name : Entries(scratch_.Path())) {
                if (name.starts_with(".emotion_glyph.bmp.") && name.ends_with(".bak") &&
                    testkit::ReadFile((scratch_ / name).string()) == old) {
                  seen = "backup ";
                }
              }
            }
            written += size;
            if (c.signal_number != 0 && written > 100000) {
              ::kill(::getpid(), c.signal_number);
              ::sleep(10);
            }
            return SystemWrite(fd, data, size, offset);
          });
        }
        try {
          Strip().SaveToFile(target_.string());
          return seen + "saved";
        } catch (const Exception& e) {
          return seen + e.ClassName();
        }
      },
      c.saver_groups);

  if (c.signal_number != 0) {
    EXPECT_EQ(outcome, "child ended by signal " + std::to_string(c.signal_number));
  } else {
    EXPECT_EQ(outcome, c.fault ? "EWriteError" : "backup saved");
  }
  const struct stat after = StatOf(target_);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, 0u);
  EXPECT_EQ(after.st_gid, c.group);
  EXPECT_EQ(after.st_mode, before.st_mode) << std::oct << after.st_mode;
  EXPECT_EQ(testkit::ReadFile(target_.string()), fails ? old : Streamed());
  std::vector<std::string> entries = Entries(scratch_.Path());
  if (c.signal_number != 0) {
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[0].starts_with(".emotion_glyph.bmp.") && entries[0].ends_with(".bak"))
        << entries[0];
    EXPECT_EQ(testkit::ReadFile((scratch_ / entries[0]).string()), old);
    entries.erase(entries.begin());
  }
  EXPECT_EQ(entries, std::vector<std::string>{"emotion_glyph.bmp"});
}

INSTANTIATE_TEST_SUITE_P(
    Savers, SaveInPlaceTest,
    ::testing::Values(
        TInPlaceCase{"another_user_who_may_write_it"},
        // Group 100 ("users"): the saver is one of it, and the file stays
        // the group's.
        TInPlaceCase{"a_member_of_the_files_group", 100, {100}},
        TInPlaceCase{
            "a_failed_write_puts_the_old_bytes_back", 0, {}, testkit::TWriteFault{300000, ENOSPC}},
        TInPlaceCase{"a_signal_while_a_write_hangs_puts_the_old_bytes_back", 0, {}, {}, SIGTERM}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace glyphstrip
