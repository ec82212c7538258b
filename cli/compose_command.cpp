#include "cli/compose_command.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <system_error>

#include "cli/composition.h"
#include "cli/depfile.h"
#include "cli/glyph_folders.h"
#include "cli/glyph_sets.h"
#include "cli/quoting.h"
#include "cli/usage.h"
#include "cli/watch.h"
#include "composer/base/string_table.h"
#include "composer/compose/source_names.h"

namespace glyphstrip::cli {
namespace {

// The seed's set, which a folder of several sets composes first.
constexpr std::string_view kSeedStem = "EMOTION";

// Whether writing `strip` writes `source`: by its name, or through a link at
// the strip's name, which the save follows onto the file it leads to.
bool SameFile(const std::string& source, const std::string& strip) {
  if (ExpandFileName(source) == ExpandFileName(strip)) return true;
  std::error_code ec;
  const std::filesystem::path a = std::filesystem::weakly_canonical(source, ec);
  if (ec) return false;
  const std::filesystem::path b = std::filesystem::weakly_canonical(strip, ec);
  return !ec && a == b;
}

// The extension of `file`'s name: from its last '.', unless the name starts
// there; empty when there is none.
std::string_view ExtensionOf(std::string_view file) {
  const std::string_view name = file.substr(file.rfind('/') + 1);
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? std::string_view() : name.substr(dot);
}

// The set compose takes in the current folder when no file is named: the
// seed's when it is there, else the folder's one set (of its lowest
// density); nothing when the folder holds sets of several names.
struct TFolderSet {
  std::optional<TGlyphSet> set;
  std::vector<std::string> stems;  // of every set here, when there are several
};

TFolderSet FolderSet(const std::vector<std::string>& names, const TSetNaming& naming,
                     bool derive_disabled) {
  const std::vector<TGlyphSet> sets = FindGlyphSets(names, naming, derive_disabled);
  const auto seed = std::find_if(sets.begin(), sets.end(), [](const TGlyphSet& set) {
    return set.stem == kSeedStem && set.density == 1;
  });
  if (seed != sets.end()) return {*seed, {}};
  // Without one, the seed's names, whose failure to open says what is missing.
  if (sets.empty()) return {GlyphSetOf(names, naming, kSeedStem, 1, derive_disabled), {}};
  std::set<std::string> stems;
  for (const TGlyphSet& set : sets) stems.insert(set.stem);
  if (stems.size() == 1) return {sets.front(), {}};
  return {std::nullopt, {stems.begin(), stems.end()}};
}

// The names of the files state `state` of a set may be read from, each
// extension's.
std::vector<std::string> Candidates(const TSetNaming& naming, const TGlyphSet& set) {
  std::vector<std::string> names;
  for (int state = 0; state < kStateCount; ++state) {
    for (const std::string_view extension : kStateExtensions) {
      names.push_back(naming.StateBase(set.stem, state) + DensitySuffix(set.density) +
                      std::string(extension));
    }
  }
  return names;
}

TSourceSet SourcesOf(const TGlyphSet& set, const std::vector<std::string>& names,
                     const TSetNaming& naming) {
  TSourceSet sources;
  sources.names.assign(set.sources.begin(), set.sources.end());
  sources.derived_disabled = set.derived_disabled;
  sources.density = set.density;
  if (set.density > 1) {
    const TGlyphSet one_x = GlyphSetOf(names, naming, set.stem, 1, false);
    if (one_x.found[0]) sources.one_x_first = one_x.sources[0];
  }
  return sources;
}

// The files of the current folder where a set is looked for; none when it
// cannot be read (the seed's names then say what cannot be opened).
std::vector<std::string> NamesHere() {
  try {
    return FileNamesIn(".");
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

TComposeCommand::TComposeCommand(CLI::App& app)
    : command_(app.add_subcommand("compose",
                                  "Compose FILEs (default: the glyph set here) into one strip.")) {
  command_
      ->add_option("-o,--output", output_,
                   "The strip file to write, .bmp or .png; - for standard output (default: "
                   "the set's strip, emotion_glyph.bmp for the seed's names)")
      ->type_name("FILE");
  command_
      ->add_option("--format", format_,
                   "The strip's format: bmp or png (default: png for a FILE ending in .png)")
      ->check(FormatValidator())
      ->type_name("bmp|png");
  command_
      ->add_option("--depfile", depfile_,
                   "Also write a Make-style dependency file: the strip, then the sources it "
                   "was made from")
      ->type_name("FILE");
  AddSetOptions(*command_, set_);
  command_->add_flag("-w,--watch", watch_,
                     "Compose again whenever a source is written, created, renamed or removed, "
                     "until Ctrl-C");
  command_->add_flag("-q,--quiet", quiet_, "Leave out the warnings");
  command_->add_option("FILE", files_, "Source images, one cell each, in cell order")
      ->type_name("");
  command_->footer(
      "A set is STEM_1_UP, STEM_2_DISABLE, STEM_3_CLICK and STEM_4_DOWN (.bmp, else .png, else\n"
      ".svg) for any STEM, its strip stem_glyph.bmp; @2x (up to @4x) before the extension makes\n"
      "the density-2 set, whose strip is stem_glyph@2x.bmp.\n\n"
      "Examples:\n"
      "  glyphstrip-cli compose                         the set here, into its strip\n"
      "  glyphstrip-cli compose -o open@2x.png open_1_UP@2x.svg open_2_DISABLE@2x.svg \\\n"
      "      open_3_CLICK@2x.svg open_4_DOWN@2x.svg     density 2, from the first name\n"
      "  glyphstrip-cli compose --states '{name},{name}_disabled,{name}_pressed,{name}_down'\n"
      "  glyphstrip-cli compose --derive-disabled       no disabled image: made from the up one\n"
      "  glyphstrip-cli compose -o out/open.png --depfile out/open.d   for Make, Ninja, CMake\n\n" +
      std::string(kExitStatusHelp));
}

int TComposeCommand::Run(TLanguage language) const {
  const TMessages messages(language, quiet_);
  const TSetNaming naming(set_.states, set_.strip);
  std::optional<TImageFormat> format;
  if (!format_.empty()) format = *FormatNamed(format_);
  if (!format && !output_.empty() && output_ != "-") {
    const std::string_view extension = ExtensionOf(output_);
    if (!extension.empty() && !FormatNamed(extension.substr(1))) {
      throw TUsageError("-o " + QuotedName(output_) +
                        ": a strip is written as .bmp or .png; name one of those, or say which "
                        "with --format");
    }
    format = FormatForOutputName(output_);
  }

  // The sources, and what a watch follows: the files named, or the set's
  // files here under every extension they may take.
  TSourceSet sources;
  std::vector<std::string> watched;
  std::function<TSourceSet()> sources_now;
  std::string strip;
  if (!files_.empty()) {
    sources.names = files_;
    if (set_.derive_disabled) {
      sources.names.insert(sources.names.begin() + 1, files_.front());
      sources.derived_disabled = true;
    }
    sources.density = DensityOfName(files_.front());
    if (sources.density > 1) {
      // The same name without its "@Nx".
      std::string one_x = files_.front();
      const std::string suffix = DensitySuffix(sources.density);
      const std::string_view extension = ExtensionOf(one_x);
      one_x.erase(one_x.size() - extension.size() - suffix.size(), suffix.size());
      std::error_code ec;
      if (std::filesystem::is_regular_file(one_x, ec)) sources.one_x_first = one_x;
    }
    watched = sources.FilePaths();
    sources_now = [sources] { return sources; };
    strip = std::filesystem::path(kGlyphFileName).stem().string() + DensitySuffix(sources.density);
  } else {
    const std::vector<std::string> names = NamesHere();
    const TFolderSet found = FolderSet(names, naming, set_.derive_disabled);
    if (!found.set) {
      std::string list;
      for (const std::string& stem : found.stems) {
        if (!list.empty()) list += ", ";
        list += QuotedName(stem);
      }
      std::cerr << MessageLine(
                       {}, messages.Text(kSeveralSets, {std::to_string(found.stems.size()), list}))
                << '\n';
      return 1;
    }
    const TGlyphSet set = *found.set;
    sources = SourcesOf(set, names, naming);
    watched = Candidates(naming, set);
    sources_now = [set, naming, derive = set_.derive_disabled] {
      const std::vector<std::string> now = NamesHere();
      return SourcesOf(GlyphSetOf(now, naming, set.stem, set.density, derive), now, naming);
    };
    strip = naming.StripBase(set.stem) + DensitySuffix(set.density);
  }

  TStripTarget target;
  target.format = format.value_or(TImageFormat::kBmp);
  target.file = output_.empty() ? strip + std::string(Extension(target.format)) : output_;
  target.standard_output = output_ == "-";

  if (target.standard_output) {
    if (watch_) {
      throw TUsageError("--watch writes its strip again and again; name a file with -o, not -");
    }
    if (!depfile_.empty()) {
      throw TUsageError("--depfile names the strip's file: name one with -o, not -");
    }
    if (::isatty(STDOUT_FILENO)) {
      throw TUsageError(
          "-o -: standard output is a terminal; redirect it to a file or a pipe, or name a "
          "file with -o");
    }
  }
  if (watch_) {
    if (!depfile_.empty()) {
      throw TUsageError(
          "--depfile is read once a composition has ended, and a watch does not end; leave "
          "out one of them");
    }
    // Its own strip would then be a change to compose again, without end.
    for (const std::string& name : watched) {
      if (SameFile(name, target.file)) {
        throw TUsageError("--watch: the strip " + QuotedName(target.file) +
                          " is one of the sources; name another file with -o");
      }
    }
    return RunWatch(sources_now, watched, target, messages);
  }
  if (!depfile_.empty()) {
    std::vector<std::string> named = sources.FilePaths();
    named.push_back(target.file);
    for (const std::string& name : named) {
      if (!DepfileCanName(name)) {
        std::cerr << MessageLine({}, messages.Text(kDepfileLineBreak, {QuotedName(name)})) << '\n';
        return 1;
      }
    }
  }

  const TCompositionOutcome outcome = ComposeAndSave(sources, target, messages);
  for (const std::string& line : outcome.lines) std::cerr << line << '\n';
  if (!outcome.saved) return 1;
  if (!depfile_.empty()) {
    try {
      WriteDepfile(depfile_, target.file, sources.FilePaths());
    } catch (const std::exception& failure) {
      std::cerr << MessageLine({NamesItsFile(failure) ? "" : depfile_},
                               WithNameQuoted(messages.Text(failure), ExpandFileName(depfile_)))
                << '\n';
      return 1;
    }
  }
  return 0;
}

}  // namespace glyphstrip::cli
