#include "cli/progress_line.h"

namespace glyphstrip::cli {

std::string ProgressText(std::size_t done, std::size_t total, std::size_t failed) {
  return std::to_string(done) + "/" + std::to_string(total) + " sets, " + std::to_string(failed) +
         " failed";
}

void TProgressLine::Show(std::size_t done, std::size_t total, std::size_t failed) {
  if (!terminal_) return;
  const auto now = std::chrono::steady_clock::now();
  if (shown_width_ > 0 && done < total && now - last_ < kInterval) return;
  last_ = now;
  const std::string text = ProgressText(done, total, failed);
  // Blanks over what a longer line left.
  const std::size_t pad = shown_width_ > text.size() ? shown_width_ - text.size() : 0;
  out_ << '\r' << text << std::string(pad, ' ');
  if (pad > 0) out_ << '\r' << text;
  out_.flush();
  shown_width_ = text.size();
}

void TProgressLine::Clear() {
  if (!terminal_ || shown_width_ == 0) return;
  out_ << '\r' << std::string(shown_width_, ' ') << '\r';
  out_.flush();
  shown_width_ = 0;
}

}  // namespace glyphstrip::cli
