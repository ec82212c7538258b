// The file names of one glyph set as the window reads and writes them.
#pragma once

namespace glyphstrip {

// The four state images, in cell order: up, disabled, clicked, down.
inline constexpr const char* kSourceFileNames[] = {"EMOTION_1_UP.bmp", "EMOTION_2_DISABLE.bmp",
                                                   "EMOTION_3_CLICK.bmp", "EMOTION_4_DOWN.bmp"};
inline constexpr const char* kGlyphFileName = "emotion_glyph.bmp";

}  // namespace glyphstrip
