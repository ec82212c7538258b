/*
 * Groups a folder's file names into glyph sets by looking at the names alone. TNames indexes the
 * names that may be sources; FindGlyphSets takes the up images among them as candidates, drops
 * those claimed as a later state or a strip, and has SetOf look up each state's file for the rest.
 * GlyphSetOf goes straight to SetOf for one given stem and density.
 */
#include "cli/glyph_sets.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace glyphstrip::cli {
namespace {

// The names that may be sources, for lookups by name.
class TNames {
 public:
  explicit TNames(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      if (SourceFileName(name)) names_.insert(name);
    }
  }

  // The file of `base` at `density` with the first extension there is one
  // for, or nothing.
  std::optional<std::string> File(std::string_view base, int density) const {
    std::string name = std::string(base) + DensitySuffix(density);
    const std::size_t length = name.size();
    for (const std::string_view extension : kStateExtensions) {
      // Cuts off the extension tried in the previous round, so that one string serves every
      // attempt.
      name.resize(length);
      name += extension;
      if (names_.contains(name)) return name;
    }
    return std::nullopt;
  }

  const std::unordered_set<std::string_view>& All() const { return names_; }

 private:
  // Views into the caller's strings, which must outlive this object.
  std::unordered_set<std::string_view> names_;
};

TGlyphSet SetOf(const TNames& names, const TSetNaming& naming, std::string_view stem, int density,
                bool derive_disabled) {
  TGlyphSet set{std::string(stem), density, {}, {}, false, false};
  for (int state = 0; state < kStateCount; ++state) {
    const std::string base = naming.StateBase(stem, state);
    const auto file = names.File(base, density);
    const auto i = static_cast<std::size_t>(state);
    set.found[i] = file.has_value();
    set.sources[i] =
        file ? *file : base + DensitySuffix(density) + std::string(kStateExtensions[0]);
  }
  // Runs after the loop because it copies the up image's name, present or not. found[1] stays
  // false, so Complete() and Files() go by derived_disabled instead.
  if (derive_disabled && !set.found[1]) {
    set.derived_disabled = true;
    set.sources[1] = set.sources[0];
  }
  return set;
}

}  // namespace

bool TGlyphSet::Complete() const {
  return found[0] && (found[1] || derived_disabled) && found[2] && found[3];
}

std::vector<std::string> TGlyphSet::Files() const {
  std::vector<std::string> files;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    // A derived disabled cell repeats the up image's name, which is already in the list.
    if (i != 1 || !derived_disabled) files.push_back(sources[i]);
  }
  return files;
}

std::vector<TGlyphSet> FindGlyphSets(const std::vector<std::string>& names,
                                     const TSetNaming& naming, bool derive_disabled) {
  const TNames files(names);
  // Stem and density of every up image, and each candidate's base name.
  std::map<std::pair<std::string_view, int>, std::string_view> candidates;
  for (const std::string_view name : files.All()) {
    // Dereferenced unchecked: the constructor of TNames kept only names that SourceFileName
    // accepts.
    const TFileName parts = *SourceFileName(name);
    if (const auto stem = naming.StemOf(parts.base, 0)) {
      // A second file with the same stem and density, such as one with another extension, adds
      // nothing; File() later picks by extension order.
      candidates.emplace(std::pair(*stem, parts.density), parts.base);
    }
  }
  // What each candidate's other files are named: those names are not up
  // images of sets of their own.
  std::set<std::pair<std::string, int>> taken;
  for (const auto& [key, base] : candidates) {
    const auto& [stem, density] = key;
    for (int state = 1; state < kStateCount; ++state) {
      std::string other = naming.StateBase(stem, state);
      if (files.File(other, density)) taken.emplace(std::move(other), density);
    }
    std::string strip = naming.StripBase(stem);
    // Without this test, a strip pattern that yields the up image's own name would make the set
    // exclude itself.
    if (strip != base) taken.emplace(std::move(strip), density);
  }
  std::vector<TGlyphSet> sets;
  // A second pass, since a candidate may be claimed by one that sorts after it. The map's order is
  // the order of the result.
  for (const auto& [key, base] : candidates) {
    if (taken.contains(std::pair(std::string(base), key.second))) continue;
    sets.push_back(SetOf(files, naming, key.first, key.second, derive_disabled));
  }
  return sets;
}

TGlyphSet GlyphSetOf(const std::vector<std::string>& names, const TSetNaming& naming,
                     std::string_view stem, int density, bool derive_disabled) {
  return SetOf(TNames(names), naming, stem, density, derive_disabled);
}

}  // namespace glyphstrip::cli
