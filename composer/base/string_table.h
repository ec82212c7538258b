// The string table: every user-visible message of the system, and the
// functions that fill in their arguments. The texts are fixed byte for byte.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace glyphstrip {

inline constexpr std::string_view SFOpenErrorEx = "ファイル %s は開けません。 %s ";
inline constexpr std::string_view SFCreateErrorEx = "ファイル \"%s\" を作成できません。%s";
inline constexpr std::string_view SReadError = "ストリームからの読み取りエラー";
inline constexpr std::string_view SWriteError = "ストリームへの書き込みエラー";
inline constexpr std::string_view SInvalidBitmap = "ビットマップイメージが不正です";
inline constexpr std::string_view SOSError = "システムエラー。コード：%d.\r\n%s";
inline constexpr std::string_view SNoCanvasHandle = "Canvas に対する描画ができません";

// `format` with each "%s" / "%d" replaced by the next of `args`, in order.
std::string FormatMessage(std::string_view format, const std::vector<std::string>& args);

// The system's text for an errno value, with trailing blanks, control
// characters and full stops removed.
std::string SysErrorMessage(int error_code);

// `name` expanded against the current directory (no symlink resolution,
// "." and ".." segments folded), as messages show it.
std::string ExpandFileName(const std::string& name);

std::string FOpenErrorMessage(const std::string& full_path, int error_code);
std::string FCreateErrorMessage(const std::string& full_path, int error_code);
std::string OSErrorMessage(int error_code);

// The text the error display shows for a message: one "." is appended when
// the message is non-empty and its last character's code point is above
// U+002E.
std::string DisplayText(std::string_view message);

}  // namespace glyphstrip
