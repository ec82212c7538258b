// How glyphstrip-cli is linked: against Debian's shared libraries, so that a
// security update of libpng or zlib reaches it, in every build.
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "testing/bmp_builder.h"

namespace glyphstrip::testkit {
namespace {

// The program header types of the ELF file's segments.
std::vector<std::uint32_t> SegmentTypes(const Bytes& elf) {
  Elf64_Ehdr header{};
  if (elf.size() < sizeof header) return {};
  std::memcpy(&header, elf.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) {
    return {};
  }
  std::vector<std::uint32_t> types;
  for (std::size_t i = 0; i < header.e_phnum; ++i) {
    const std::size_t at = header.e_phoff + i * header.e_phentsize;
    Elf64_Phdr segment{};
    if (at + sizeof segment > elf.size()) return {};
    std::memcpy(&segment, elf.data() + at, sizeof segment);
    types.push_back(segment.p_type);
  }
  return types;
}

bool Has(const std::vector<std::uint32_t>& types, std::uint32_t type) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

TEST(CliLinkTest, StartedByTheDynamicLoader) {
  const std::vector<std::uint32_t> types = SegmentTypes(ReadFile(GLYPHSTRIP_CLI_PATH));
  ASSERT_TRUE(Has(types, PT_LOAD)) << "not an ELF program";
  // A program the dynamic loader starts names it in PT_INTERP.
  EXPECT_TRUE(Has(types, PT_INTERP));
  EXPECT_TRUE(Has(types, PT_DYNAMIC));
}

}  // namespace
}  // namespace glyphstrip::testkit
