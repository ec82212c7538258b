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

inline constexpr TCliText kDensityCell = {
    "the cell is %dx%d, not %d times the 1x cell's %dx%d",
    "セル %d×%d は 1x のセルの %d 倍ではありません (1x のセル: %d×%d)"};

// `tree` that finds no set: the folders it looked in.
inline constexpr TCliText kNoSetFound = {"no glyph set found in %s",
                                         "%s にグリフセットが見つかりません"};
// `compose` without files in a folder of several sets.
inline constexpr TCliText kSeveralSets = {
    "%d glyph sets here (%s): name the files of one, or compose them all with tree",
    "ここには %d 個のグリフセットがあります (%s)。一つのファイルを指定するか、tree ですべてを作成"
    "してください"};
// `tree`: two sets whose strips would be one file.
inline constexpr TCliText kStripTaken = {"the strip %s is also the strip of %s",
                                         "ストリップ %s は %s のストリップでもあります"};
// A set whose strip would replace one of its own sources.
inline constexpr TCliText kStripIsSource = {
    "the strip %s would replace one of the set's sources",
    "ストリップ %s はセットの元画像の一つを置き換えてしまいます"};
// --depfile with a name no dependency file can hold.
inline constexpr TCliText kDepfileLineBreak = {
    "%s cannot be named in a dependency file: it holds a line break",
    "%s は改行を含むため、依存関係ファイルに書けません"};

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

// "glyphstrip-cli: " + each non-empty place and ": " + text; a place that
// holds a control character is quoted (QuotedName).
std::string MessageLine(std::initializer_list<std::string_view> places, std::string_view text);

// Whether a failure's message names the file it is about, as the open and
// create failures do with its full path.
bool NamesItsFile(const std::exception& failure);

}  // namespace glyphstrip::cli
