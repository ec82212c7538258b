// The line `tree` keeps up to date on a terminal: sets done of the total,
// and failures so far, rewritten in place.
#pragma once

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>

namespace glyphstrip::cli {

class TProgressLine {
 public:
  // Draws on `out` only when `terminal`; otherwise every call does nothing.
  TProgressLine(std::ostream& out, bool terminal) : out_(out), terminal_(terminal) {}

  // Redraws at most every kInterval, and always when `done` reaches `total`.
  void Show(std::size_t done, std::size_t total, std::size_t failed);
  // Takes the line off the screen, so that other output starts on a clean
  // line; the next Show draws it again.
  void Clear();

  static constexpr std::chrono::milliseconds kInterval{50};

 private:
  std::ostream& out_;
  bool terminal_;
  std::size_t shown_width_ = 0;
  std::chrono::steady_clock::time_point last_{};
};

// "12/1000 sets, 1 failed".
std::string ProgressText(std::size_t done, std::size_t total, std::size_t failed);

}  // namespace glyphstrip::cli
