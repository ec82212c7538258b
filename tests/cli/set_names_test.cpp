// How a folder's file names become glyph sets: the names taken apart, the
// patterns the options give, and the sets found among a folder's names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/glyph_sets.h"
#include "cli/set_names.h"
#include "cli/usage.h"

namespace glyphstrip::cli {
namespace {

// Checks the way from file names to glyph sets. SourceFileName and DensityOfName take a single
// name apart, TSetNaming turns stems into state and strip names and bases back into stems, and
// FindGlyphSets applies both to a list of names. The tests pass plain strings and create no folder
// or file. Found sets are compared as lines of text that Described writes, in the order in which
// they are returned.
TEST(SetNamesTest, AFileNameIsItsBaseItsDensityAndItsExtension) {
  struct Row {
    std::string name;
    bool source;
    std::string base;
    int density;
  };
  const std::vector<Row> rows = {
      {"EMOTION_1_UP.bmp", true, "EMOTION_1_UP", 1},
      {"save_1_UP@2x.png", true, "save_1_UP", 2},
      {"save_1_UP@4x.svg", true, "save_1_UP", 4},
      // Only 2 … 4 are densities; anything else is part of the base.
      {"save_1_UP@1x.png", true, "save_1_UP@1x", 1},
      {"save_1_UP@5x.png", true, "save_1_UP@5x", 1},
      {"@2x.png", true, "@2x", 1},
      // Extensions as the window looks for them: lower case, and something
      // before them.
      {"save_1_UP.PNG", false, "", 0},
      {"save_1_UP.jpg", false, "", 0},
      {".png", false, "", 0},
      {"save_1_UP.bmp.txt", false, "", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto parts = SourceFileName(row.name);
    ASSERT_EQ(parts.has_value(), row.source);
    // A refused name has no parts to look at, so the base and density in its row are only fillers.
    if (!parts) continue;
    EXPECT_EQ(parts->base, row.base);
    EXPECT_EQ(parts->density, row.density);
  }
  // DensityOfName looks at the end of the last path component, whatever the extension. A @2x in
  // the folder name does not count, so art@2x/a_1_UP.png gives 1, while x@2x gives 2 without any
  // extension.
  EXPECT_EQ(DensityOfName("art/a_1_UP@3x.whatever"), 3);
  EXPECT_EQ(DensityOfName("art@2x/a_1_UP.png"), 1);
  EXPECT_EQ(DensityOfName("x@2x"), 2);
}

TEST(SetNamesTest, PatternsNameStatesAndStripsAndAreCheckedWhenGiven) {
  const TSetNaming seed;
  EXPECT_EQ(seed.StateBase("EMOTION", 0), "EMOTION_1_UP");
  // The state index counts from 0 and the seed's names from 1, so index 3 gives EMOTION_4_DOWN.
  EXPECT_EQ(seed.StateBase("EMOTION", 3), "EMOTION_4_DOWN");
  EXPECT_EQ(seed.StripName("EMOTION", 1, TImageFormat::kBmp), "emotion_glyph.bmp");
  // Lowering the stem touches ASCII letters only: S becomes s and Ä stays. Density 2 puts @2x
  // before the extension, where density 1 adds nothing.
  EXPECT_EQ(seed.StripName("Save Ä", 2, TImageFormat::kPng), "save Ä_glyph@2x.png");
  EXPECT_EQ(seed.StemOf("save_2_DISABLE", 1), "save");
  EXPECT_EQ(seed.StemOf("_2_DISABLE", 1), std::nullopt);  // a stem is never empty
  // The base must fit the pattern of the state asked for: this one ends as a disabled name, so it
  // is no up image.
  EXPECT_EQ(seed.StemOf("save_2_DISABLE", 0), std::nullopt);

  // The stem may follow the fixed text as well as precede it. {name} in the strip pattern keeps
  // the case, so Open stays Open where the seed's strip name is lowered.
  const TSetNaming own("{name},{name}_disabled,pressed-{name},{name}_down", "{name}.strip");
  EXPECT_EQ(own.StemOf("open", 0), "open");
  EXPECT_EQ(own.StemOf("pressed-open", 2), "open");
  EXPECT_EQ(own.StripName("Open", 1, TImageFormat::kBmp), "Open.strip.bmp");

  struct Row {
    std::string states;
    std::string strip;
    std::string error;  // empty: taken
  };
  // Each refused pair holds a single fault, so the expected message does not depend on which check
  // runs first. The message starts with the option at fault, and its text is compared in full.
  const std::vector<Row> rows = {
      {"{name}_n,{name}_d,{name}_p,{name}_x", "{lower_name}", ""},
      {"{name}_n,{name}_d,{name}_p", "{name}_glyph",
       "--states: '{name}_n,{name}_d,{name}_p' is not four state patterns separated by commas (up, "
       "disabled, clicked, down), such as "
       "{name}_1_UP,{name}_2_DISABLE,{name}_3_CLICK,{name}_4_DOWN"},
      {"{name}_n,{name}_d,{name}_p,x", "{name}_glyph",
       "--states: the state pattern 'x' does not hold {name} exactly once"},
      {"{name}_n,{name}{name},{name}_p,{name}_x", "{name}_glyph",
       "--states: the state pattern '{name}{name}' does not hold {name} exactly once"},
      {"{name}_n,{name}_d,up/{name},{name}_x", "{name}_glyph",
       "--states: the state pattern 'up/{name}' holds a '/': a pattern names a file"},
      {"{name}_n,{name}_d,{name}_n,{name}_x", "{name}_glyph",
       "--states: the state pattern '{name}_n' is given twice"},
      {std::string(kDefaultStates), "glyph",
       "--strip-name: 'glyph' does not hold {name} or {lower_name} exactly once"},
      {std::string(kDefaultStates), "{name}{lower_name}",
       "--strip-name: '{name}{lower_name}' does not hold {name} or {lower_name} exactly once"},
      {std::string(kDefaultStates), "out/{name}",
       "--strip-name: 'out/{name}' holds a '/': the strip is named within its folder"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.states + " " + row.strip);
    try {
      const TSetNaming naming(row.states, row.strip);
      // Getting here means that the constructor threw nothing, so a row that expects an error
      // fails on this line.
      EXPECT_EQ(row.error, "");
    } catch (const TUsageError& e) {
      EXPECT_EQ(e.what(), row.error);
    }
  }
}

// One folder listing with the sets it must give. The last two fields have defaults, so a row
// leaves them out unless it needs them; since they are filled by position, a row with its own
// states must write derive too.
struct SetRow {
  const char* name;
  std::vector<std::string> files;
  // Each set: stem@density then its four sources ("-" for one made), a
  // source not there in brackets.
  std::vector<std::string> sets;
  // Whether a set without a disabled file gets that cell made; handed to FindGlyphSets.
  bool derive = false;
  std::string states = std::string(kDefaultStates);
};

std::string Described(const TGlyphSet& set) {
  std::string text = set.stem + "@" + std::to_string(set.density) + ":";
  for (std::size_t i = 0; i < set.sources.size(); ++i) {
    text += " ";
    // Index 1 is the disabled state. The made cell is tested before found, or it would be shown as
    // a missing file in brackets.
    if (i == 1 && set.derived_disabled) {
      text += "-";
    } else if (set.found[i]) {
      text += set.sources[i];
    } else {
      text += "[" + set.sources[i] + "]";
    }
  }
  return text;
}

TEST(GlyphSetsTest, AFoldersNamesMakeItsSets) {
  // The extensions rank bmp, png, svg, whatever the order of the listing: b_2_DISABLE is listed as
  // .svg first and the .png is taken, and b_3_CLICK has both .bmp and .png and the .bmp is taken.
  // A source that is not there is named with .bmp. Sets come sorted by stem and then by density,
  // so b@1 stands before b@2.
  const std::vector<SetRow> rows = {
      {"the seed's set",
       {"EMOTION_1_UP.bmp", "EMOTION_2_DISABLE.bmp", "EMOTION_3_CLICK.bmp", "EMOTION_4_DOWN.bmp",
        "emotion_glyph.bmp", "notes.txt"},
       {"EMOTION@1: EMOTION_1_UP.bmp EMOTION_2_DISABLE.bmp EMOTION_3_CLICK.bmp "
        "EMOTION_4_DOWN.bmp"}},
      {"several sets, densities apart, each state by the first extension there",
       {"b_1_UP.png", "b_2_DISABLE.svg", "b_2_DISABLE.png", "b_3_CLICK.bmp", "b_3_CLICK.png",
        "b_4_DOWN.png", "b_1_UP@2x.svg", "a_1_UP.bmp", "a_2_DISABLE.bmp", "a_3_CLICK.bmp",
        "a_4_DOWN.bmp"},
       {"a@1: a_1_UP.bmp a_2_DISABLE.bmp a_3_CLICK.bmp a_4_DOWN.bmp",
        "b@1: b_1_UP.png b_2_DISABLE.png b_3_CLICK.bmp b_4_DOWN.png",
        "b@2: b_1_UP@2x.svg [b_2_DISABLE@2x.bmp] [b_3_CLICK@2x.bmp] [b_4_DOWN@2x.bmp]"}},
      {"a set is named by its up image; names match by case",
       {"c_2_DISABLE.png", "c_3_CLICK.png", "c_4_DOWN.png", "emotion_1_up.bmp", "E_1_UP.BMP"},
       {}},
      {"the disabled cell made where there is no file, only there",
       {"a_1_UP.png", "a_3_CLICK.png", "a_4_DOWN.png", "b_1_UP.png", "b_2_DISABLE.png",
        "b_3_CLICK.png", "b_4_DOWN.png"},
       {"a@1: a_1_UP.png - a_3_CLICK.png a_4_DOWN.png",
        "b@1: b_1_UP.png b_2_DISABLE.png b_3_CLICK.png b_4_DOWN.png"},
       true},
      {"an up pattern of {name} takes neither later states nor strips for sets",
       {"open.png", "open_disabled.png", "open_pressed.png", "open_down.png", "open_glyph.bmp",
        "open_glyph@2x.png", "open@2x.png", "lone.png"},
       {"lone@1: lone.png [lone_disabled.bmp] [lone_pressed.bmp] [lone_down.bmp]",
        "open@1: open.png open_disabled.png open_pressed.png open_down.png",
        "open@2: open@2x.png [open_disabled@2x.bmp] [open_pressed@2x.bmp] [open_down@2x.bmp]"},
       false,
       "{name},{name}_disabled,{name}_pressed,{name}_down"},
      {"names sort byte by byte",
       {"b_1_UP.png", "B_1_UP.png", "\xC3\xA9_1_UP.png"},
       {"B@1: B_1_UP.png [B_2_DISABLE.bmp] [B_3_CLICK.bmp] [B_4_DOWN.bmp]",
        "b@1: b_1_UP.png [b_2_DISABLE.bmp] [b_3_CLICK.bmp] [b_4_DOWN.bmp]",
        "\xC3\xA9@1: \xC3\xA9_1_UP.png [\xC3\xA9_2_DISABLE.bmp] [\xC3\xA9_3_CLICK.bmp] "
        "[\xC3\xA9_4_DOWN.bmp]"}},
  };
  for (const SetRow& row : rows) {
    SCOPED_TRACE(row.name);
    // The strip pattern is the default in each row. That is what makes open_glyph.bmp a strip in
    // the row whose up pattern is a bare {name}; by the up pattern alone it would start a set
    // named open_glyph.
    const TSetNaming naming(row.states, kDefaultStrip);
    std::vector<std::string> got;
    for (const TGlyphSet& set : FindGlyphSets(row.files, naming, row.derive)) {
      got.push_back(Described(set));
    }
    // Comparing the whole list makes a missing set, an extra one and a wrong order fail alike.
    EXPECT_EQ(got, row.sets);
  }
}

}  // namespace
}  // namespace glyphstrip::cli
