/*
 * Decides by modification times whether a strip can be kept, stopping at the first source that
 * rules it out.
 */
#include "cli/up_to_date.h"

#include <sys/stat.h>

#include <compare>

namespace glyphstrip::cli {
namespace {

std::strong_ordering Compare(const timespec& a, const timespec& b) {
  // Nanoseconds count only within the same second: 5 s 900 ns is older than 6 s 100 ns.
  if (const auto seconds = a.tv_sec <=> b.tv_sec; seconds != 0) return seconds;
  return a.tv_nsec <=> b.tv_nsec;
}

}  // namespace

bool StripUpToDate(int strip_folder, const std::string& strip, int sources_folder,
                   const std::vector<std::string>& sources) {
  struct stat made {};
  if (::fstatat(strip_folder, strip.c_str(), &made, 0) != 0 || !S_ISREG(made.st_mode)) {
    return false;
  }
  for (const std::string& source : sources) {
    struct stat st {};
    if (::fstatat(sources_folder, source.c_str(), &st, 0) != 0 ||
        Compare(made.st_mtim, st.st_mtim) <= 0) {
      return false;
    }
  }
  // With an empty source list, an existing regular file is up to date.
  return true;
}

}  // namespace glyphstrip::cli
