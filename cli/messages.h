// What glyphstrip-cli says on standard error, in the chosen language: one
// line a message, "glyphstrip-cli: " + the places it concerns (a folder, a
// file), each followed by ": ", + the text.
#pragma once

#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "cli/language.h"

namespace glyphstrip::cli {

// A text of glyphstrip-cli's own, in both languages; "%s" and "%d" take the
// arguments in order.
struct TCliText {
  std::string_view english;
  std::string_view japanese;
};

inline constexpr TCliText kWarning = {"warning: ", "警告: "};
inline constexpr TCliText kEmptyFirstSource = {"no pixels: the strip will be empty",
                                               "ピクセルがありません。ストリップは空になります"};
inline constexpr TCliText kScaledSource = {"scaled from %dx%d to the cell's %dx%d",
                                           "%d×%d からセルの %d×%d に拡大縮小されます"};
inline constexpr TCliText kTransparentCorner = {
    "the bottom-left pixel is fully transparent, so black once premultiplied: the buttons "
    "will key out every black pixel",
    "左下のピクセルが完全に透明で、乗算済みの色は黒になります。ボタンでは黒いピクセルがすべて透過"
    "されます"};

inline constexpr TCliText kPixelsCutShort = {
    "the pixel data ends early: the pixels it lacks are zero (black, or the palette's first "
    "colour)",
    "ピクセルデータが途中で終わっています。足りないピクセルは 0 (黒、またはパレットの最初の色) "
    "になります"};

class TMessages {
 public:
  TMessages(TLanguage language, bool quiet) : language_(language), quiet_(quiet) {}

  TLanguage Language() const { return language_; }
  // Warnings are not shown.
  bool Quiet() const { return quiet_; }

  // A failure's text: in Japanese the system's message as the window's
  // error box shows it, in English its English text. A failure that is not
  // one of the system's gives its own words.
  std::string Text(const std::exception& failure) const;
  // The same without the display's "." and without trailing blanks: a
  // message for a machine to read (info --json).
  std::string PlainText(const std::exception& failure) const;
  std::string Text(const TCliText& text, const std::vector<std::string>& args = {}) const;
  // kWarning + the text.
  std::string Warning(const TCliText& text, const std::vector<std::string>& args = {}) const;

 private:
  TLanguage language_;
  bool quiet_;
};

// "glyphstrip-cli: " + each non-empty place and ": " + text.
std::string MessageLine(std::initializer_list<std::string_view> places, std::string_view text);

// Whether a failure's message names the file it is about, as the open and
// create failures do with its full path.
bool NamesItsFile(const std::exception& failure);

}  // namespace glyphstrip::cli
